// The step gives bit for bit what the plain sequence of heap-vector operations gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/step.h"
#include "tests/sim/random_scene.h"
#include "tests/sim/reference_step.h"

namespace {

void ExpectSameRuns(uint32_t seed, int frames) {
    const std::vector<AgenteState> start = SaveAgentes();
    const auto fast = RunFrames(StepSimulation, start, frames);
    const auto reference = RunFrames(ReferenceStepSimulation, start, frames);
    for (int frame = 0; frame < frames; ++frame) {
        for (size_t i = 0; i < start.size(); ++i) {
            const AgenteState& f = fast[static_cast<size_t>(frame)][i];
            const AgenteState& r = reference[static_cast<size_t>(frame)][i];
            ASSERT_TRUE(SameBits(f.x, r.x) && SameBits(f.y, r.y))
                << "seed " << seed << " frame " << frame << " agent " << i << ": (" << f.x << ", "
                << f.y << ") against (" << r.x << ", " << r.y << ")";
            ASSERT_TRUE(SameBits(f.heading, r.heading))
                << "seed " << seed << " frame " << frame << " agent " << i;
            ASSERT_EQ(f.moving, r.moving) << "seed " << seed << " frame " << frame << " agent " << i;
        }
    }
}

class StepExactnessTest : public ::testing::Test {
protected:
    void TearDown() override { ResetScene(); }
};

TEST_F(StepExactnessTest, OrdinaryScenes) {
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        BuildRandomScene(seed, RandomSceneOptions{60, 6, false});
        ExpectSameRuns(seed, 20);
    }
}

TEST_F(StepExactnessTest, AwkwardScenes) {
    for (uint32_t seed = 1000; seed < 1060; ++seed) {
        BuildRandomScene(seed, RandomSceneOptions{40, 5, true});
        ExpectSameRuns(seed, 20);
    }
}

TEST_F(StepExactnessTest, CrowdedScene) {
    // Many agents close together: the speed limit and the strong pushes act on most of them.
    ResetScene();
    SceneRandom random(77);
    for (int i = 0; i < 400; ++i) {
        const float x = random.Uniform(-0.4f, 0.4f);
        const float y = random.Uniform(-0.4f, 0.4f);
        AddAgente(x, y, 1.5f, -1.5f);
    }
    AddObstaculo(0.5f, 0.5f, 0.9f, -0.9f);
    AddObstaculo(-1, -0.6f, 1, -0.7f);
    scene.fps = 60;
    ExpectSameRuns(77, 4);
}

TEST_F(StepExactnessTest, ObstaclesWithLongEdges) {
    // Nearest edges of 40 to 60 samples each: more edge pushes on one agent than the step
    // computes together.
    ResetScene();
    SceneRandom random(78);
    AddObstaculo(-3, 2.5f, 3, 2.2f);
    AddObstaculo(-3, -2.2f, 3, -2.5f);
    AddObstaculo(2.6f, 2, 2.9f, -2);
    for (int i = 0; i < 50; ++i) {
        const float x = random.Uniform(-2, 2);
        const float y = random.Uniform(-2, 2);
        const float goalX = random.Uniform(-2, 2);
        const float goalY = random.Uniform(-2, 2);
        AddAgente(x, y, goalX, goalY);
    }
    scene.fps = 60;
    ExpectSameRuns(78, 10);
}

}  // namespace
