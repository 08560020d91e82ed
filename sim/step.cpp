// The step: which terms make an agent's move and in what order, and how two threads share the
// work and still give the bits of adding them one at a time.
//
// The order of the sum, which fixes every bit of the result. Agent k's step is
//     goal pull, then the push of agent 0, 1, ..., k-1 (already moved this frame),
//     then k+1, ..., n-1 (not yet moved), then the edge samples of each obstacle,
// added one term at a time in that order, and a term joins only if the sum stays finite.
// Why the work can overlap and still give those bits:
// - A term depends only on two positions, never on the sum, so terms compute in any order and
//   in wide vectors, as long as each is added at its own place in its own agent's chain.
// - Agent k's chain needs agent j's new position only at term j. So once agent j has moved,
//   term j can join the chain of every later agent. The second thread carries the chains of the
//   agents not yet stepped that far (one vector lane per agent, adding in the same order), a
//   band of blocks of agents at a time; when the stepping thread reaches a block it takes it
//   over, continues each chain from wherever it was left, and the second thread leaves it alone.
//   Who added which term changes no bit, so nothing depends on how the threads are scheduled.
// - An agent's heading comes from its step alone and feeds nothing else in the frame, so it is
//   set after the step, by whichever thread is free.
// - Infinity and NaN are sticky under addition: if a chain added without the finiteness test
//   ends finite, every partial sum was finite and every term was accepted, so the unchecked
//   chain gave the checked chain's bits. Otherwise that agent's chain is redone with the test:
//   the checked path.
// - A push's float factor comes from a quotient computed without pow; where that quotient lies
//   next to a float rounding edge (or the distance is very large) the batch's lanes take the
//   exact path, the definition's factor.
//
// The words the code uses for this are defined at the head of sim/step_threads.h, with the frame
// the threads share. Each term by its definition (the goal pull, one push, the finiteness test)
// is in sim/push_definition.cpp; the pushes in batches in sim/pushes.cpp; the second thread and
// how the threads hand blocks and headings over in sim/step_threads.cpp. The rules of an agent's
// step are all here: what a chain starts with (StartChain: the goal pull and the nearest edges),
// the terms added in order, the limit, the move, and the heading (HeadingAfter).
#include "sim/step.h"

#include <memory>

#include "sim/push_definition.h"
#include "sim/pushes.h"
#include "sim/step_threads.h"
#include "world/scene.h"
#include "world/vec2.h"

constexpr float kSpeedLimitPerSecond = 1.5f;  // world units per second
constexpr double kMovingPerSecond = 0.016;    // world units per second: slower counts as standing
constexpr float kHeadingOffset = 90.0f;       // degrees from a step's polar angle to the heading

// Agent k's chain begins with its goal pull, and the obstacles push it from the edges nearest to
// where it stood at the start of the frame.
void StartChain(Frame* frame, size_t k) {
    Crowd& crowd = frame->crowd;
    const Vec2 p{crowd.oldX[k], crowd.oldY[k]};
    const Vec2 pull = GoalPull(p, Vec2{crowd.goalX[k], crowd.goalY[k]});
    frame->sumX[k] = pull.x;
    frame->sumY[k] = pull.y;
    const size_t obstaculos = crowd.obstaculos.size();
    for (size_t o = 0; o < obstaculos; ++o) {
        crowd.nearest[k * obstaculos + o] = FindNearestEdge(p, crowd.obstaculos[o]);
    }
}

// An agent faces the way its step went; a step without a polar angle (of length 0) leaves it
// facing the way it faced.
float HeadingAfter(float heading, Vec2 step) {
    const Vec2 polar = Vec2Polar(step);
    return polar.y > 0 ? polar.x + kHeadingOffset : heading;
}

namespace {

// Whether the second thread shares a frame of `count` agents.
bool Shared(StepSchedule schedule, size_t count) {
    if (!kStepHasSecondThread) return false;
    switch (schedule) {
        case StepSchedule::kShared: return count >= kStepSharedFromAgentes;
        case StepSchedule::kOneThread: return false;
        default: return count > 0;
    }
}

std::shared_ptr<Frame> GatherFrame(StepSchedule schedule, const Batches& batches) {
    auto frame = std::make_shared<Frame>();
    Crowd& crowd = frame->crowd;
    for (Agente* a = scene.agenteList->head; a != nullptr; a = a->next) {
        crowd.agentes.push_back(a);
        crowd.oldX.push_back(a->x);
        crowd.oldY.push_back(a->y);
        crowd.goalX.push_back(a->goalX);
        crowd.goalY.push_back(a->goalY);
        frame->headings.push_back(a->heading);
    }
    crowd.oldX.resize(crowd.agentes.size() + kSpareSlots, kSpareSlotCoordinate);
    crowd.oldY.resize(crowd.agentes.size() + kSpareSlots, kSpareSlotCoordinate);
    crowd.newX = crowd.oldX;
    crowd.newY = crowd.oldY;
    for (const Obstaculo* o = scene.obstaculoList->head; o != nullptr; o = o->next) {
        crowd.obstaculos.push_back(*o);
    }
    const size_t count = crowd.agentes.size();
    crowd.nearest.resize(count * crowd.obstaculos.size());
    frame->sumX.resize(count);
    frame->sumY.resize(count);
    frame->steps.resize(count);
    frame->blocks = std::vector<Block>((count + kBlock - 1) / kBlock);
    frame->schedule = schedule;
    frame->batches = &batches;
    frame->shared = Shared(schedule, count);
    const bool carries = frame->shared && schedule != StepSchedule::kCarryNothing;
    frame->bandsToCarry =
        carries ? (frame->blocks.size() + kBlocksPerBand - 1) / kBlocksPerBand : 0;
    return frame;
}

// Agent k's whole chain, one term at a time with the finiteness test: the definition of the
// step, taken only when the unchecked chain did not end finite.
Vec2 CheckedStep(const Crowd& crowd, size_t k) {
    const Vec2 p{crowd.oldX[k], crowd.oldY[k]};
    Vec2 step = GoalPull(p, Vec2{crowd.goalX[k], crowd.goalY[k]});
    for (size_t j = 0; j < k; ++j) {
        step = AddTerm(step, ExactAgentPush(Vec2{crowd.newX[j], crowd.newY[j]}, p));
    }
    for (size_t j = k + 1; j < crowd.agentes.size(); ++j) {
        step = AddTerm(step, ExactAgentPush(Vec2{crowd.oldX[j], crowd.oldY[j]}, p));
    }
    return AddObstaclePushesChecked(step, p, NearestEdges(crowd, k), crowd.obstaculos.size());
}

// Limits the step, sets the moving flag and moves the agent; returns the step taken.
Vec2 MoveAgent(Agente* a, Vec2 step, float maxStep, double movingThreshold) {
    const float length = Vec2Length(step);
    if (length > maxStep) step = Vec2Scaled(Vec2Normalized(step), maxStep);
    a->moving = length >= movingThreshold ? 1 : 0;
    a->x += step.x;
    a->y += step.y;
    return step;
}

}  // namespace

StepCounters programStepCounters;

void StepSimulation() {
    StepSimulationWith(StepSchedule::kShared, ChosenBatches(), &programStepCounters);
}

void StepSimulationWith(StepSchedule schedule, const Batches& batches, StepCounters* counters) {
    scene.maxStep = kSpeedLimitPerSecond / static_cast<float>(scene.fps);
    // Without a measured frame rate the limit is infinite and a close pair would fling its
    // agents across the scene in one frame: nobody moves until there is one.
    if (scene.fps <= 0) return;
    const double movingThreshold = kMovingPerSecond / scene.fps;

    const std::shared_ptr<Frame> frame = GatherFrame(schedule, batches);
    Crowd& crowd = frame->crowd;
    const size_t count = crowd.agentes.size();
    if (frame->shared) StartCarrying(frame);
    StepCounters done;
    size_t carried = 0;  // the pushes already in the chains of the current block
    for (size_t k = 0; k < count; ++k) {
        if (k % kBlock == 0) {
            carried = TakeBlock(frame.get(), k / kBlock);
            done.carriedBlocks += carried > 0 ? 1 : 0;
        }
        const Vec2 p{crowd.oldX[k], crowd.oldY[k]};
        // The chain holds the goal pull (StartChain, run as the block was taken or carried) and
        // the pushes of agents [0, carried).
        Vec2 step{frame->sumX[k], frame->sumY[k]};
        // Agents past k have not moved: their new positions are still their old ones.
        step = batches.addAgentPushes(step, p, crowd.newX.data(), crowd.newY.data(), carried, count,
                                      k, &done.exactLanes);
        step = batches.addObstaclePushes(step, p, NearestEdges(crowd, k), crowd.obstaculos.size(),
                                         &done.exactLanes);
        if (!Vec2IsFinite(step)) {
            step = CheckedStep(crowd, k);
            ++done.checkedAgents;
        }
        Agente* a = crowd.agentes[k];
        frame->steps[k] = MoveAgent(a, step, scene.maxStep, movingThreshold);
        crowd.newX[k] = a->x;
        crowd.newY[k] = a->y;
        if ((k + 1) % kMovedPublished == 0 || k + 1 == count) PublishMoved(frame.get(), k + 1);
    }
    TurnRemainingAgents(frame.get());
    if (counters == nullptr) return;
    // The stepping thread holds every block: the second thread's counts have reached it.
    counters->checkedAgents += done.checkedAgents;
    counters->exactLanes += done.exactLanes + frame->carriedExactLanes;
    counters->carriedBlocks += done.carriedBlocks;
    counters->carriedPushes += frame->carriedPushes;
    counters->sharedFrames += frame->shared ? 1 : 0;
    counters->handedBands += frame->bandsToCarry;
}
