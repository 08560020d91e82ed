// The step gives bit for bit what the plain sequence of heap-vector operations gives, under every
// schedule of its two threads at the program's width of its batches, and its counters show what
// each scene must make it do.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/pushes.h"
#include "sim/step.h"
#include "tests/sim/random_scene.h"
#include "tests/sim/reference_step.h"
#include "tests/sim/schedules.h"
#include "tests/support/row_name.h"

namespace {

// At most this share of an ordinary scene's agent pairs may take the exact path, besides one
// batch: a batch takes it for a factor next to a float rounding edge, about one in ten thousand.
constexpr size_t kPairsPerExactLane = 1000;

class StepExactnessTest : public ::testing::TestWithParam<ScheduleRow> {
   protected:
    void SetUp() override {
        if (!RunsHere(GetParam().schedule)) GTEST_SKIP() << kNoSecondThread;
    }
    void TearDown() override { ResetScene(); }

    // Steps the scene built last `frames` times both ways and compares every agent after every
    // frame; returns the step's counters.
    StepCounters ExpectSameRuns(uint32_t seed, int frames) {
        const StepSchedule schedule = GetParam().schedule;
        const std::vector<AgenteState> start = SaveAgentes();
        StepCounters counters;
        const auto fast = RunFrames(
            [&] { StepSimulationWith(schedule, ChosenBatches(), &counters); }, start, frames);
        const auto reference = RunFrames(ReferenceStepSimulation, start, frames);
        for (int frame = 0; frame < frames; ++frame) {
            for (size_t i = 0; i < start.size(); ++i) {
                const AgenteState& f = fast[static_cast<size_t>(frame)][i];
                const AgenteState& r = reference[static_cast<size_t>(frame)][i];
                EXPECT_TRUE(SameBits(f.x, r.x) && SameBits(f.y, r.y))
                    << "seed " << seed << " frame " << frame << " agent " << i << ": (" << f.x
                    << ", " << f.y << ") against (" << r.x << ", " << r.y << ")";
                EXPECT_TRUE(SameBits(f.heading, r.heading))
                    << "seed " << seed << " frame " << frame << " agent " << i;
                EXPECT_EQ(f.moving, r.moving)
                    << "seed " << seed << " frame " << frame << " agent " << i;
                if (HasFailure()) return counters;
            }
        }
        ExpectCarriedAsScheduled(schedule, counters, start.size(), static_cast<size_t>(frames));
        return counters;
    }
};

// A scene as a user would click it: no agent takes the checked path, and few pushes the exact
// one.
void ExpectOrdinary(const StepCounters& counters, uint32_t seed, size_t agentes, int frames) {
    EXPECT_EQ(counters.checkedAgents, 0u) << "seed " << seed;
    const size_t pairs = agentes * (agentes - 1) * static_cast<size_t>(frames);
    EXPECT_LE(counters.exactLanes, pairs / kPairsPerExactLane + kTermBatch) << "seed " << seed;
}

TEST_P(StepExactnessTest, OrdinaryScenes) {
    for (uint32_t seed = 1; seed <= 60 && !HasFailure(); ++seed) {
        BuildRandomScene(seed, RandomSceneOptions{60, 6, false});
        const size_t agentes = static_cast<size_t>(scene.agenteList->count);
        ExpectOrdinary(ExpectSameRuns(seed, 20), seed, agentes, 20);
    }
}

TEST_P(StepExactnessTest, AwkwardScenes) {
    for (uint32_t seed = 1000; seed < 1060 && !HasFailure(); ++seed) {
        BuildRandomScene(seed, RandomSceneOptions{40, 5, true});
        ExpectSameRuns(seed, 20);
    }
}

TEST_P(StepExactnessTest, CrowdedScene) {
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
    ExpectOrdinary(ExpectSameRuns(77, 4), 77, 400, 4);
}

TEST_P(StepExactnessTest, ObstaclesWithLongEdges) {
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
    ExpectOrdinary(ExpectSameRuns(78, 10), 78, 50, 10);
}

INSTANTIATE_TEST_SUITE_P(EverySchedule, StepExactnessTest, ::testing::ValuesIn(kEverySchedule),
                         RowName());

}  // namespace
