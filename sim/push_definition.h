// The definition of an agent's terms, one at a time: its goal pull, the push of one agent or of
// one edge sample on it, and the sum that takes a term only while it stays finite. The batches
// (sim/pushes.h) compute the same pushes many at a time and must give these bits; where a lane's
// fast factor cannot be trusted they take its push from here, and the step's checked path
// (CheckedStep in sim/step.cpp) adds these terms one at a time.
#pragma once

#include <cstddef>

#include "sim/edge.h"
#include "world/vec2.h"

// The pull towards the goal, or none where it is not finite.
Vec2 GoalPull(Vec2 p, Vec2 goal);

// A term joins the step only while the sum stays finite. A push from distance 0 has an infinite
// factor, so it (like any push whose factor is not finite) is not finite and is left out; so is
// a term that would overflow the sum.
Vec2 AddTerm(Vec2 step, Vec2 term);

// The push of the agent at `source` on the agent at `p`: away from the source, AgentFactor of
// the distance long (sim/field.h), which takes pow where the quotient lies next to a float
// rounding edge.
Vec2 ExactAgentPush(Vec2 source, Vec2 p);

// The push of an edge sample on the agent at p, EdgeFactor of the distance long.
Vec2 ExactEdgePush(Vec2 sample, Vec2 p);

// Walks an edge's pushing samples from lo towards hi, kEdgeSampleSpacing apart, calling
// visit(sample) for each. Always inlined, so that the batches' walk compiles for their vectors.
template <typename Visit>
inline __attribute__((always_inline)) void WalkEdgeSamples(const EdgeSpan& edge, Visit visit) {
    if (!(edge.hi > edge.lo)) return;
    float t = edge.lo;
    do {
        visit(EdgeSample(edge, t));
        t = static_cast<float>(t + kEdgeSampleSpacing);
    } while (t < edge.hi);
}

// Adds the pushes of each obstacle's nearest edge to p, in the order of the obstacles and of the
// samples along each edge, one sample at a time with the finiteness test.
Vec2 AddObstaclePushesChecked(Vec2 step, Vec2 p, const EdgeSpan* nearest, size_t obstaculos);
