// A crowd that any build of Corvane steps and fingerprints on its own, so that each build can show
// that it moves every agent to the same bits as the others: the simulation's tests hold the
// fingerprint to a stored one, and the page's tests hold the page's to the same, on one thread and
// on two.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim/step.h"
#include "world/agente.h"

// FNV-1a over 32-bit words: floats by their bits.
struct CrowdDigest {
    uint64_t value = 14695981039346656037ull;
    void Add(uint32_t word) { value = (value ^ word) * 1099511628211ull; }
    void Add(float f);
    // Each agent's position, heading and walking flag, in list order.
    void Add(const AgenteList& agentes);
};

constexpr int32_t kCheckedCrowdFps = 60;  // frames per second the checked crowd is paced at

// Replaces the scene with `agentes` agents on a square grid over the window, all walking to its
// middle past two small obstacles, paced at kCheckedCrowdFps, and steps it `frames` times with
// the schedule, adding what the steps did to *counters (if given). Returns the digest of the
// agents after every step, one after the other. The program's own way is kShared with
// programStepCounters, as StepSimulation steps.
uint64_t StepCheckedCrowd(size_t agentes, int frames, StepSchedule schedule,
                          StepCounters* counters);
