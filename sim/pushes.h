// The terms of an agent's step, computed many at a time in vectors as wide as the processor
// offers: the goal pull, the other agents' pushes and the pushes of the obstacles' edge samples.
// No threads and no scene: callers hand in positions and add up what comes back.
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

// The width in bits of the vectors the batches were compiled for, as chosen for this processor:
// 512, 256 or 128 on x86-64 (AVX-512, AVX2 or the baseline's SSE2), 128 with NEON, with
// WebAssembly's vectors or on 32-bit x86, and 0 where the batches stay scalar.
unsigned BatchVectorBits();

// The counts below add the lanes that took the exact path: those of the batches whose fast
// factors could not all be trusted, each of which then had its push decided by the definition.

// Adds to `step`, without the finiteness test, the pushes of sources [first, end) on p in order,
// but for that of source `left` (p's own, when it lies in the range).
Vec2 AddAgentPushes(Vec2 step, Vec2 p, const float* sourceX, const float* sourceY, size_t first,
                    size_t end, size_t left, size_t* exactLanes);

// Adds the push of `source` on each of agents [0, count) to that agent's sum, one lane each,
// without the finiteness test; count is at most kMostLanes.
void AddPushesOnAgents(Vec2 source, const float* px, const float* py, size_t count, float* sumX,
                       float* sumY, size_t* exactLanes);

// Adds the pushes of each obstacle's nearest edge to p, in the order of the obstacles and of the
// samples along each edge, without the finiteness test.
Vec2 AddObstaclePushes(Vec2 step, Vec2 p, const EdgeSpan* nearest, size_t obstaculos,
                       size_t* exactLanes);
