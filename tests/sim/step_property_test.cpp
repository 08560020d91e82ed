// Whatever the scene and the frame rate, the animation and the step keep every agent's values
// finite and its walking frame in range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "sim/clock.h"
#include "sim/step.h"
#include "tests/sim/random_scene.h"

namespace {

constexpr int kFramesPerScene = 60;
constexpr int kFramesPerRate = 10;  // frames before the frame rate changes

void ExpectSound(uint32_t seed, int frame) {
    for (const Agente* a = scene.agenteList->head; a != nullptr; a = a->next) {
        ASSERT_TRUE(std::isfinite(a->x) && std::isfinite(a->y))
            << "seed " << seed << " frame " << frame << ": (" << a->x << ", " << a->y << ")";
        ASSERT_TRUE(std::isfinite(a->heading)) << "seed " << seed << " frame " << frame;
        ASSERT_GE(a->frame, 1.0f) << "seed " << seed << " frame " << frame;
        ASSERT_LT(a->frame, 11.0f) << "seed " << seed << " frame " << frame;
    }
    ASSERT_TRUE(std::isfinite(scene.goalAngle)) << "seed " << seed << " frame " << frame;
}

TEST(StepPropertyTest, AwkwardScenesAtAnyFrameRateStayFinite) {
    for (uint32_t seed = 1; seed <= 120; ++seed) {
        BuildRandomScene(seed, RandomSceneOptions{30, 5, true});
        SceneRandom random(seed);
        const int32_t rates[] = {0, 1, 1000, 60};
        for (int frame = 0; frame < kFramesPerScene; ++frame) {
            if (frame % kFramesPerRate == 0) scene.fps = rates[random.Below(4)];
            AnimateScene();
            StepSimulation();
            ExpectSound(seed, frame);
        }
    }
    ResetScene();
}

TEST(StepPropertyTest, ACrowdOnOnePointStaysFinite) {
    ResetScene();
    for (int i = 0; i < 20; ++i) AddAgente(0.25f, -0.5f, 1, 1);
    AddObstaculo(0.25f, -0.5f, 0.75f, -1);  // its corner on the same point
    for (int32_t fps : {1, 1000, 60}) {
        scene.fps = fps;
        for (int frame = 0; frame < 50; ++frame) {
            AnimateScene();
            StepSimulation();
            ExpectSound(0, frame);
        }
    }
    ResetScene();
}

}  // namespace
