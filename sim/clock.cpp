#include "sim/clock.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "world/scene.h"

constexpr uint32_t kMeasureAfterMs = 1000;     // ms: a window must last longer than this
constexpr int64_t kMsPerSecond = 1000;         // ms
constexpr float kWalkImagesPerSecond = 12.0f;  // walking images per second
constexpr float kFirstFrame = 1.0f;            // the first walking image
constexpr float kFrameStepBack = kWalkingImages;
constexpr float kFrameBound = kFirstFrame + kFrameStepBack;  // this or more is brought back
constexpr float kGoalTurnPerSecond = 230.0f;                 // degrees per second
constexpr float kGoalAngleBound = 359.0f;  // degrees: above this the angle steps back by it

void CountFrameAt(int32_t elapsedMs) {
    // Saturates rather than overflows if the clock stands still for 2^31 frames.
    if (scene.frameCount < std::numeric_limits<int32_t>::max()) scene.frameCount++;
    // The clock is a wrapping 32-bit count: the unsigned difference is right across the wrap.
    const uint32_t sinceBase =
        static_cast<uint32_t>(elapsedMs) - static_cast<uint32_t>(scene.fpsTimeBase);
    if (sinceBase <= kMeasureAfterMs) return;
    // Less than frameCount, since the window lasts more than a second: it fits in 32 bits.
    scene.fps = static_cast<int32_t>(int64_t{scene.frameCount} * kMsPerSecond / sinceBase);
    scene.fpsTimeBase = elapsedMs;
    scene.frameCount = 0;
}

// One step back of 10 keeps a frame in [1, 11) at 2 frames per second or more. At 1 the advance
// of 12 outruns it, and there the remainder takes as many steps of 10 as are needed.
static float BringFrameBack(float frame) {
    if (frame < kFrameBound) return frame;
    frame -= kFrameStepBack;
    if (frame < kFrameBound) return frame;
    return kFirstFrame + std::fmod(frame - kFirstFrame, kFrameStepBack);
}

void AnimateScene() {
    // Until a frame rate is measured there is no time per frame: nothing advances.
    if (scene.fps <= 0) return;
    const float fps = static_cast<float>(scene.fps);
    const float advance = kWalkImagesPerSecond / fps;
    for (Agente* a = scene.agenteList->head; a != nullptr; a = a->next) {
        a->frame = BringFrameBack(a->frame + advance);
    }
    scene.goalAngle += kGoalTurnPerSecond / fps;
    if (scene.goalAngle > kGoalAngleBound) scene.goalAngle -= kGoalAngleBound;
}
