#include "sim/step.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "world/scene.h"
#include "sim/edge.h"
#include "sim/field.h"
#include "world/vec2.h"

constexpr float kSpeedLimitPerSecond = 1.5f;  // world units per second
constexpr double kMovingPerSecond = 0.016;    // world units per second: slower counts as standing
constexpr float kHeadingOffset = 90.0f;       // degrees from a step's polar angle to the heading
// World units between the pushing samples of an edge, added in double (the nearest-edge scans
// step in float).
constexpr double kEdgeSampleSpacing = 0.1;

// Pushes computed together before the additions that use them: enough for wide vectors, few
// enough to stay in the first-level cache while the additions run.
constexpr size_t kTermBatch = 64;
// Agents: the second core sums the pushes an agent gets from the agents this far before it and
// earlier; the agent's own chain adds the nearer ones. The gap lets both cores run without
// waiting on each other.
constexpr size_t kHelperLag = 64;
// Spins (with a pause each) before a waiting core gives its time slice away.
constexpr int kSpinsBeforeYield = 4096;

// The order of the sum, which fixes every bit of the result. Agent k's step is
//     goal pull, then the push of agent 0, 1, ..., k-1 (already moved this frame),
//     then k+1, ..., n-1 (not yet moved), then the edge samples of each obstacle,
// added one term at a time in that order, and a term joins only if the sum stays finite.
// Why the work can overlap and still give those bits:
// - A term depends only on two positions, never on the sum, so terms compute in any order and
//   in wide vectors, as long as each is added at its own place in its own agent's chain.
// - Agent k's chain needs agent j's new position only at term j. So once agent j has moved,
//   term j can join the chain of every later agent; the second core carries each later agent's
//   chain that far (one vector lane per agent, adding in the same order), and the agent's own
//   turn continues from there.
// - Infinity and NaN are sticky under addition: if a chain added without the finiteness test
//   ends finite, every partial sum was finite and every term was accepted, so the unchecked
//   chain gave the checked chain's bits. Otherwise that agent's chain is redone with the test.

// The batches of pushes use the widest vectors the processor offers, chosen as the program
// loads. ThreadSanitizer cannot run that choice (it runs before the sanitizer is ready), so its
// build keeps the baseline instructions.
#if defined(__SANITIZE_THREAD__)
#define WIDE_VECTORS
#else
#define WIDE_VECTORS __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#endif

namespace {

// Every agent's position at the start of the frame and, for those that have moved, after their
// step, in list order.
struct Crowd {
    std::vector<Agente*> agentes;
    std::vector<float> oldX, oldY;  // before this frame's step
    std::vector<float> newX, newY;  // after it: valid for the agents that have moved
};

// One push, and whether its float factor must come from pow instead (the quotient lies next to
// a float rounding edge, or the rounding cannot be trusted).
struct AgentTerm {
    Vec2 push;
    bool rare;
};

// The push of the agent at `source` on the agent at `p`, the kernel of the whole step. The same
// operations as PushFrom<AgentFactor> up to the factor, which comes from the refined quotient:
// the same float wherever `rare` is false; where it is true, AgentFactor must decide.
inline AgentTerm AgentPush(Vec2 source, Vec2 p) {
    const Vec2 away = Vec2Diff(source, p);
    const float length = Vec2Length(away);
    const float inverse = 1.0f / length;
    const Vec2 direction = length == 0 ? away : Vec2Scaled(away, inverse);  // Vec2Normalized
    const double quotient = RefinedAgentQuotient(length, inverse);
    const Vec2 push = Vec2Scaled(direction, static_cast<float>(quotient));
    return AgentTerm{push, RefinedQuotientNeedsPow(quotient)};
}

template <float (*Factor)(float)>
Vec2 PushFrom(Vec2 source, Vec2 p) {
    const Vec2 away = Vec2Diff(source, p);
    return Vec2Scaled(Vec2Normalized(away), Factor(Vec2Length(away)));
}

Vec2 ExactAgentPush(Vec2 source, Vec2 p) { return PushFrom<AgentFactor>(source, p); }

Vec2 GoalPull(Vec2 p, Vec2 goal) {
    const Vec2 toward = Vec2Diff(p, goal);
    const Vec2 pull = Vec2Scaled(Vec2Normalized(toward), GoalFactor(Vec2Length(toward)));
    return Vec2IsFinite(pull) ? pull : Vec2{0, 0};
}

// A term joins the step only while the sum stays finite. A push from distance 0 has an infinite
// factor, so it (like any push whose factor is not finite) is not finite and is left out; so is
// a term that would overflow the sum.
Vec2 AddTerm(Vec2 step, Vec2 term) {
    const Vec2 sum = Vec2Sum(step, term);
    return Vec2IsFinite(sum) ? sum : step;
}

// A batch of pushes, before they are added: the rare ones get their exact value first.
struct PushBatch {
    alignas(64) float x[kTermBatch];
    alignas(64) float y[kTermBatch];
    alignas(64) uint8_t rare[kTermBatch];
};

// The pushes of sources [0, count) on p; returns whether any needs pow.
WIDE_VECTORS
bool PushesFromSources(const float* sourceX, const float* sourceY, size_t count, Vec2 p,
                       PushBatch* batch) {
    uint32_t rare = 0;
    for (size_t j = 0; j < count; ++j) {
        const AgentTerm term = AgentPush(Vec2{sourceX[j], sourceY[j]}, p);
        batch->x[j] = term.push.x;
        batch->y[j] = term.push.y;
        batch->rare[j] = term.rare;
        rare += term.rare ? 1 : 0;
    }
    return rare != 0;
}

// The pushes of one source on agents [0, count); returns whether any needs pow.
WIDE_VECTORS
bool PushesOnAgents(Vec2 source, const float* px, const float* py, size_t count,
                    PushBatch* batch) {
    uint32_t rare = 0;
    for (size_t k = 0; k < count; ++k) {
        const AgentTerm term = AgentPush(source, Vec2{px[k], py[k]});
        batch->x[k] = term.push.x;
        batch->y[k] = term.push.y;
        batch->rare[k] = term.rare;
        rare += term.rare ? 1 : 0;
    }
    return rare != 0;
}

void FixRarePush(PushBatch* batch, size_t i, Vec2 source, Vec2 p) {
    if (!batch->rare[i]) return;
    const Vec2 push = ExactAgentPush(source, p);
    batch->x[i] = push.x;
    batch->y[i] = push.y;
}

// Adds, without the finiteness test, the pushes of sources [first, end) on p in order.
Vec2 AddAgentPushes(Vec2 step, Vec2 p, const float* sourceX, const float* sourceY, size_t first,
                    size_t end) {
    PushBatch batch;
    for (size_t start = first; start < end; start += kTermBatch) {
        const size_t count = end - start < kTermBatch ? end - start : kTermBatch;
        if (PushesFromSources(sourceX + start, sourceY + start, count, p, &batch)) {
            for (size_t j = 0; j < count; ++j) {
                FixRarePush(&batch, j, Vec2{sourceX[start + j], sourceY[start + j]}, p);
            }
        }
        for (size_t j = 0; j < count; ++j) step = Vec2Sum(step, Vec2{batch.x[j], batch.y[j]});
    }
    return step;
}

// The pushes of one edge's samples, unchecked when `checked` is false.
Vec2 AddEdgePushes(Vec2 step, Vec2 p, const EdgeSpan& edge, bool checked) {
    if (!(edge.hi > edge.lo)) return step;
    float t = edge.lo;
    do {
        const Vec2 sample = edge.axis == kAxisX ? Vec2{t, edge.fixed} : Vec2{edge.fixed, t};
        const Vec2 push = PushFrom<EdgeFactor>(sample, p);
        step = checked ? AddTerm(step, push) : Vec2Sum(step, push);
        t = static_cast<float>(t + kEdgeSampleSpacing);
    } while (t < edge.hi);
    return step;
}

Vec2 AddObstaclePushes(Vec2 step, Vec2 p, bool checked) {
    for (const Obstaculo* o = scene.obstaculoList->head; o != nullptr; o = o->next) {
        step = AddEdgePushes(step, p, FindNearestEdge(p, *o), checked);
    }
    return step;
}

// Agent k's whole chain, one term at a time with the finiteness test: the definition of the
// step, taken only when the unchecked chain did not end finite.
Vec2 CheckedStep(const Crowd& crowd, size_t k) {
    const Vec2 p{crowd.oldX[k], crowd.oldY[k]};
    Vec2 step = GoalPull(p, Vec2{crowd.agentes[k]->goalX, crowd.agentes[k]->goalY});
    for (size_t j = 0; j < k; ++j) {
        step = AddTerm(step, ExactAgentPush(Vec2{crowd.newX[j], crowd.newY[j]}, p));
    }
    for (size_t j = k + 1; j < crowd.agentes.size(); ++j) {
        step = AddTerm(step, ExactAgentPush(Vec2{crowd.oldX[j], crowd.oldY[j]}, p));
    }
    return AddObstaclePushes(step, p, true);
}

// Limits the step, sets the moving flag and heading, and moves the agent.
void TakeStep(Agente* a, Vec2 step, float maxStep, double movingThreshold) {
    const float length = Vec2Length(step);
    if (length > maxStep) step = Vec2Scaled(Vec2Normalized(step), maxStep);
    a->moving = length >= movingThreshold ? 1 : 0;
    // A step without a polar angle (of length 0) leaves the agent facing the way it faced.
    const Vec2 polar = Vec2Polar(step);
    if (polar.y > 0) a->heading = polar.x + kHeadingOffset;
    a->x += step.x;
    a->y += step.y;
}

// The chains the second core carries: for agent k > kHelperLag, the goal pull and the pushes of
// agents [0, k - kHelperLag), unchecked.
struct Carried {
    std::vector<float> x, y;
    std::atomic<size_t> moved{0};    // agents [0, moved) have their new positions
    std::atomic<size_t> columns{0};  // agents [0, columns) have been added to every carried chain
};

Vec2 GoalPullOf(const Crowd& crowd, size_t k) {
    return GoalPull(Vec2{crowd.oldX[k], crowd.oldY[k]},
                    Vec2{crowd.agentes[k]->goalX, crowd.agentes[k]->goalY});
}

// Adds the push of the moved agent at `source` to the chains of agents [first, end), one lane
// each, unchecked. Every lane gets this push before the next source's, so each keeps its order.
void AddColumn(Vec2 source, const Crowd& crowd, size_t first, size_t end, Carried* carried) {
    PushBatch batch;
    for (size_t start = first; start < end; start += kTermBatch) {
        const size_t count = end - start < kTermBatch ? end - start : kTermBatch;
        const float* px = crowd.oldX.data() + start;
        const float* py = crowd.oldY.data() + start;
        if (PushesOnAgents(source, px, py, count, &batch)) {
            for (size_t k = 0; k < count; ++k) FixRarePush(&batch, k, source, Vec2{px[k], py[k]});
        }
        float* sumX = carried->x.data() + start;
        float* sumY = carried->y.data() + start;
        for (size_t k = 0; k < count; ++k) {
            sumX[k] += batch.x[k];
            sumY[k] += batch.y[k];
        }
    }
}

void SpinPause(int* spins) {
    if (++*spins < kSpinsBeforeYield) {
        __builtin_ia32_pause();
    } else {
        *spins = 0;
        std::this_thread::yield();
    }
}

size_t WaitFor(const std::atomic<size_t>& counter, size_t atLeast) {
    size_t value = counter.load(std::memory_order_acquire);
    for (int spins = 0; value < atLeast; value = counter.load(std::memory_order_acquire)) {
        SpinPause(&spins);
    }
    return value;
}

// The second core's share of one frame: column j (the push of agent j, once it has moved) for
// every carried chain that needs it, in the order of j.
void CarryChains(const Crowd& crowd, Carried* carried) {
    const size_t count = crowd.agentes.size();
    for (size_t k = kHelperLag + 1; k < count; ++k) {
        const Vec2 pull = GoalPullOf(crowd, k);
        carried->x[k] = pull.x;
        carried->y[k] = pull.y;
    }
    size_t moved = 0;
    for (size_t j = 0; j + kHelperLag + 1 < count; ++j) {
        if (moved <= j) moved = WaitFor(carried->moved, j + 1);
        const Vec2 source{crowd.newX[j], crowd.newY[j]};
        AddColumn(source, crowd, j + kHelperLag + 1, count, carried);
        carried->columns.store(j + 1, std::memory_order_release);
    }
}

// The second core: it sleeps between frames and carries the chains of the frame it is given.
struct Helper {
    std::mutex mutex;
    std::condition_variable wake;
    const Crowd* crowd = nullptr;  // the frame to carry; none while idle
    Carried* carried = nullptr;
    bool quit = false;
    std::thread thread;

    ~Helper() {
        if (!thread.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        wake.notify_one();
        thread.join();
    }
};

void RunHelper(Helper* helper) {
    std::unique_lock<std::mutex> lock(helper->mutex);
    for (;;) {
        helper->wake.wait(lock, [helper] { return helper->quit || helper->crowd != nullptr; });
        if (helper->quit) return;
        const Crowd* crowd = helper->crowd;
        Carried* carried = helper->carried;
        helper->crowd = nullptr;
        lock.unlock();
        CarryChains(*crowd, carried);
        lock.lock();
    }
}

// Process-wide so that its thread lives from the first large frame to the end of the program,
// when the destructor stops and joins it (also on exit()).
Helper helper;

void StartCarrying(const Crowd* crowd, Carried* carried) {
    {
        std::lock_guard<std::mutex> lock(helper.mutex);
        helper.crowd = crowd;
        helper.carried = carried;
    }
    if (!helper.thread.joinable()) {
        helper.thread = std::thread(RunHelper, &helper);
    } else {
        helper.wake.notify_one();
    }
}

Crowd GatherCrowd() {
    Crowd crowd;
    for (Agente* a = scene.agenteList->head; a != nullptr; a = a->next) {
        crowd.agentes.push_back(a);
        crowd.oldX.push_back(a->x);
        crowd.oldY.push_back(a->y);
    }
    crowd.newX = crowd.oldX;
    crowd.newY = crowd.oldY;
    return crowd;
}

}  // namespace

void StepSimulation() {
    scene.maxStep = kSpeedLimitPerSecond / static_cast<float>(scene.fps);
    // Without a measured frame rate the limit is infinite and a close pair would fling its
    // agents across the scene in one frame: nobody moves until there is one.
    if (scene.fps <= 0) return;
    const double movingThreshold = kMovingPerSecond / scene.fps;

    Crowd crowd = GatherCrowd();
    const size_t count = crowd.agentes.size();
    const bool shared = count >= kStepSharedFromAgentes;
    Carried carried;
    if (shared) {
        carried.x.resize(count);
        carried.y.resize(count);
        StartCarrying(&crowd, &carried);
    }
    size_t columns = 0;
    for (size_t k = 0; k < count; ++k) {
        const Vec2 p{crowd.oldX[k], crowd.oldY[k]};
        size_t first = 0;  // the first push this turn adds
        Vec2 step;
        if (shared && k > kHelperLag) {
            first = k - kHelperLag;
            if (columns < first) columns = WaitFor(carried.columns, first);
            step = Vec2{carried.x[k], carried.y[k]};
        } else {
            step = GoalPullOf(crowd, k);
        }
        step = AddAgentPushes(step, p, crowd.newX.data(), crowd.newY.data(), first, k);
        step = AddAgentPushes(step, p, crowd.oldX.data(), crowd.oldY.data(), k + 1, count);
        step = AddObstaclePushes(step, p, false);
        if (!Vec2IsFinite(step)) step = CheckedStep(crowd, k);
        Agente* a = crowd.agentes[k];
        TakeStep(a, step, scene.maxStep, movingThreshold);
        crowd.newX[k] = a->x;
        crowd.newY[k] = a->y;
        if (shared) carried.moved.store(k + 1, std::memory_order_release);
    }
    // The second core is done with this frame's records once it has added its last column.
    if (shared && count > kHelperLag + 1) WaitFor(carried.columns, count - kHelperLag - 1);
}
