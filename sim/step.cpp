#include "sim/step.h"

#include <cstddef>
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

namespace {

// Every agent's position in list order, kept in step with the records as each agent moves, laid
// out so that the pushes of all agents on one agent compute in a loop the compiler vectorises.
struct Crowd {
    std::vector<Agente*> agentes;
    std::vector<float> x;
    std::vector<float> y;
};

// The pushes of every agent on one, by index, before the rare correction of their factor.
struct Pushes {
    std::vector<float> x;
    std::vector<float> y;
    std::vector<double> quotient;  // the unrounded factor: says whether pow must decide it
};

Crowd GatherCrowd() {
    Crowd crowd;
    for (Agente* a = scene.agenteList->head; a != nullptr; a = a->next) {
        crowd.agentes.push_back(a);
        crowd.x.push_back(a->x);
        crowd.y.push_back(a->y);
    }
    return crowd;
}

// A term joins the step only while the sum stays finite. A push from distance 0 has an infinite
// factor, so it (like any push whose factor is not finite) is not finite and is left out; so is
// a term that would overflow the sum.
Vec2 AddTerm(Vec2 step, Vec2 term) {
    const Vec2 sum = Vec2Sum(step, term);
    return Vec2IsFinite(sum) ? sum : step;
}

template <float (*Factor)(float)>
Vec2 PushFrom(Vec2 source, Vec2 p) {
    const Vec2 away = Vec2Diff(source, p);
    return Vec2Scaled(Vec2Normalized(away), Factor(Vec2Length(away)));
}

Vec2 GoalPull(Vec2 p, Vec2 goal) {
    const Vec2 toward = Vec2Diff(p, goal);
    const Vec2 pull = Vec2Scaled(Vec2Normalized(toward), GoalFactor(Vec2Length(toward)));
    return Vec2IsFinite(pull) ? pull : Vec2{0, 0};
}

void ComputeAgentPushes(Vec2 p, const Crowd& crowd, Pushes* pushes) {
    const size_t count = crowd.x.size();
    pushes->x.resize(count);
    pushes->y.resize(count);
    pushes->quotient.resize(count);
    for (size_t j = 0; j < count; ++j) {
        const Vec2 away = Vec2Diff(Vec2{crowd.x[j], crowd.y[j]}, p);
        const double quotient = AgentQuotient(Vec2Length(away));
        const Vec2 push = Vec2Scaled(Vec2Normalized(away), static_cast<float>(quotient));
        pushes->x[j] = push.x;
        pushes->y[j] = push.y;
        pushes->quotient[j] = quotient;
    }
}

Vec2 AddAgentPushes(Vec2 step, Vec2 p, const Crowd& crowd, const Pushes& pushes, size_t first,
                    size_t end) {
    for (size_t j = first; j < end; ++j) {
        Vec2 push{pushes.x[j], pushes.y[j]};
        if (NearFloatRoundingEdge(pushes.quotient[j])) {
            push = PushFrom<AgentFactor>(Vec2{crowd.x[j], crowd.y[j]}, p);
        }
        step = AddTerm(step, push);
    }
    return step;
}

Vec2 AddEdgePushes(Vec2 step, Vec2 p, const EdgeSpan& edge) {
    if (!(edge.hi > edge.lo)) return step;
    float t = edge.lo;
    do {
        const Vec2 sample = edge.axis == kAxisX ? Vec2{t, edge.fixed} : Vec2{edge.fixed, t};
        step = AddTerm(step, PushFrom<EdgeFactor>(sample, p));
        t = static_cast<float>(t + kEdgeSampleSpacing);
    } while (t < edge.hi);
    return step;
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

}  // namespace

void StepSimulation() {
    scene.maxStep = kSpeedLimitPerSecond / static_cast<float>(scene.fps);
    // Without a measured frame rate the limit is infinite and a close pair would fling its
    // agents across the scene in one frame: nobody moves until there is one.
    if (scene.fps <= 0) return;
    const double movingThreshold = kMovingPerSecond / scene.fps;

    Crowd crowd = GatherCrowd();
    Pushes pushes;
    for (size_t i = 0; i < crowd.agentes.size(); ++i) {
        Agente* a = crowd.agentes[i];
        const Vec2 p{a->x, a->y};
        Vec2 step = GoalPull(p, Vec2{a->goalX, a->goalY});
        ComputeAgentPushes(p, crowd, &pushes);
        step = AddAgentPushes(step, p, crowd, pushes, 0, i);
        step = AddAgentPushes(step, p, crowd, pushes, i + 1, crowd.agentes.size());
        for (const Obstaculo* o = scene.obstaculoList->head; o != nullptr; o = o->next) {
            step = AddEdgePushes(step, p, FindNearestEdge(p, *o));
        }
        TakeStep(a, step, scene.maxStep, movingThreshold);
        crowd.x[i] = a->x;
        crowd.y[i] = a->y;
    }
}
