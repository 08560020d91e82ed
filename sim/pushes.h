// The pushes of an agent's step, computed many at a time in vectors: the other agents' pushes
// and the pushes of the obstacles' edge samples. No threads and no scene: callers hand in
// positions and add up what comes back. Where the rules of a push live:
//
// | file                   | holds                                                          |
// |------------------------|----------------------------------------------------------------|
// | sim/field.h            | the factors, the quotients that stand in for pow, and the keys  |
// |                        |   that say where a fast factor cannot be trusted                |
// | sim/push_definition.h  | the definition: one push, one term at a time, the goal pull     |
// | sim/lanes.h            | the lane types: the operations the batches make on a vector     |
// | sim/pushes.cpp         | the batches, written once over a lane type and compiled once    |
// |                        |   for each width below; the choice of the width                 |
//
// Every width gives the definition's bits; the width changes only the speed.
#pragma once

#include <cstddef>

#include "sim/edge.h"
#include "world/vec2.h"

// Pushes on one agent computed together before the additions that use them: enough for wide
// vectors, few enough that the processor can compute the next ones while it adds these.
constexpr size_t kTermBatch = 64;
// Agents that the push of one source is computed on together form groups of this many lanes;
// a call computes at most kLaneGroups of them.
constexpr size_t kLaneGroup = 16;
constexpr size_t kLaneGroups = 4;
constexpr size_t kMostLanes = kLaneGroups * kLaneGroup;

// The batches always compute all their lanes, so that the compiler lays the loops out for their
// full width with no remainder loop. Lanes past the wanted count read the positions that follow,
// and their pushes are never added: every array of positions handed in holds kSpareSlots more
// after its last agent, at kSpareSlotCoordinate, far from any agent, so that those unwanted
// pushes are ordinary numbers. Positions come as two arrays, x and y, in list order: passed as
// two pointers, which stay in registers where a record of the two would not.
constexpr size_t kSpareSlots = kMostLanes > kTermBatch ? kMostLanes : kTermBatch;
constexpr float kSpareSlotCoordinate = 1e4f;  // world units

// The batches, each a call the step makes. None tests for finiteness: the step does, on the sum.
// Each adds to *exactLanes the lanes that took the exact path: those of the batches whose fast
// factors could not all be trusted, each of which then had its push from the definition.
//
// Adds to `step` the pushes of sources [first, end) on p in order, but for that of source `left`
// (p's own, when it lies in the range).
using AgentPushesBatch = Vec2(Vec2 step, Vec2 p, const float* sourceX, const float* sourceY,
                              size_t first, size_t end, size_t left, size_t* exactLanes);
// Adds the push of `source` on each of agents [0, count) to that agent's sum, one lane each;
// count is at most kMostLanes.
using PushesOnAgentsBatch = void(Vec2 source, const float* px, const float* py, size_t count,
                                 float* sumX, float* sumY, size_t* exactLanes);
// Adds the pushes of each obstacle's nearest edge to p, in the order of the obstacles and of the
// samples along each edge.
using ObstaclePushesBatch = Vec2(Vec2 step, Vec2 p, const EdgeSpan* nearest, size_t obstaculos,
                                 size_t* exactLanes);

// The batches compiled for one set of instructions.
struct Batches {
    const char* name;     // the instructions: "AVX512", "AVX2", "SSE2", "NEON", "WasmSIMD128"
                          // or "Scalar"
    unsigned vectorBits;  // the width of their vectors: 512, 256 or 128, 0 where they stay scalar
    bool (*runsHere)();   // whether this processor has those instructions
    AgentPushesBatch* addAgentPushes;
    PushesOnAgentsBatch* addPushesOnAgents;
    ObstaclePushesBatch* addObstaclePushes;
};

// The sets this build compiled, widest first: on x86-64 one for each of AVX-512, AVX2 and the
// baseline's SSE2; on every other target the one its build is compiled for.
extern const Batches kCompiledBatches[];
extern const size_t kCompiledBatchCount;

// The widest set that runs on this processor: the program's. Chosen the first time it is asked,
// after the sanitizers' runtime is ready, so that their builds run the same vectors.
const Batches& ChosenBatches();
