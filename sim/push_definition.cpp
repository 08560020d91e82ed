/*
 * Defines each term on its own: goal pull, agent and edge-sample pushes as a direction scaled by a
 * distance factor, and a sum that drops non-finite results. AddObstaclePushesChecked runs each
 * obstacle's nearest-edge samples through AddTerm in order.
 */
#include "sim/push_definition.h"

#include "sim/field.h"

namespace {

// A push away from `source`, Factor(distance) long.
template <float (*Factor)(float)>
Vec2 PushFrom(Vec2 source, Vec2 p) {
    const Vec2 away = Vec2Diff(source, p);
    return Vec2Scaled(Vec2Normalized(away), Factor(Vec2Length(away)));
}

}  // namespace

Vec2 GoalPull(Vec2 p, Vec2 goal) {
    const Vec2 toward = Vec2Diff(p, goal);
    const Vec2 pull = Vec2Scaled(Vec2Normalized(toward), GoalFactor(Vec2Length(toward)));
    // A non-finite pull becomes zero so it cannot spread into the step.
    return Vec2IsFinite(pull) ? pull : Vec2{0, 0};
}

Vec2 AddTerm(Vec2 step, Vec2 term) {
    const Vec2 sum = Vec2Sum(step, term);
    return Vec2IsFinite(sum) ? sum : step;
}

Vec2 ExactAgentPush(Vec2 source, Vec2 p) { return PushFrom<AgentFactor>(source, p); }

Vec2 ExactEdgePush(Vec2 sample, Vec2 p) { return PushFrom<EdgeFactor>(sample, p); }

Vec2 AddObstaclePushesChecked(Vec2 step, Vec2 p, const EdgeSpan* nearest, size_t obstaculos) {
    for (size_t o = 0; o < obstaculos; ++o) {
        // Adding in walk order matters: float sums round differently in another order.
        WalkEdgeSamples(nearest[o], [&step, p](Vec2 sample) {
            step = AddTerm(step, ExactEdgePush(sample, p));
        });
    }
    return step;
}
