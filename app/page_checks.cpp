// What the page tells its tests of its crowd and its threads, through calls its script can make:
// whether its step shares frames with the second thread, and whether its crowd moves to the same
// bits as every other build's (sim/crowd_check.h). The desktop program has its tests' own ways.
#include <emscripten.h>

#include <cstdint>

#include "sim/crowd_check.h"
#include "sim/step.h"
#include "world/scene.h"

// The program's steps that shared their work with the second thread since it started.
extern "C" EMSCRIPTEN_KEEPALIVE uint32_t CorvaneSharedSteps() {
    return static_cast<uint32_t>(programStepCounters.sharedFrames);
}

// Replaces the scene with the checked crowd of `agentes` agents and steps it `frames` times as
// the page's frames step; the crowd stays, to be drawn and run on. Returns its digest.
extern "C" EMSCRIPTEN_KEEPALIVE uint64_t CorvaneCheckCrowd(int agentes, int frames) {
    return StepCheckedCrowd(static_cast<size_t>(agentes), frames, StepSchedule::kShared,
                            &programStepCounters);
}

// The digest of the crowd as it stands.
extern "C" EMSCRIPTEN_KEEPALIVE uint64_t CorvaneCrowdDigest() {
    CrowdDigest digest;
    digest.Add(*scene.agenteList);
    return digest.value;
}
