// The choices the step makes that change no bit, only its speed, so that no test of its results
// can see them: the width of the batches' vectors, and which frames the second thread shares and
// what it is handed to carry.
#include <gtest/gtest.h>

#include <cstddef>

#include "sim/pushes.h"
#include "sim/step.h"
#include "sim/step_threads.h"
#include "tests/sim/sim_scene.h"
#include "world/scene.h"

namespace {

// The width the batches should run at here: the widest vectors the processor offers.
unsigned WidestVectorBitsHere() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq")) {
        return 512;
    }
    return __builtin_cpu_supports("avx2") ? 256 : 128;
#elif defined(__ARM_NEON) || defined(__wasm_simd128__) || defined(__SSE2__)
    return 128;
#else
    return 0;
#endif
}

TEST(BatchWidthTest, IsTheWidestTheProcessorOffers) {
    EXPECT_EQ(BatchVectorBits(), WidestVectorBitsHere());
}

class ProgramScheduleTest : public ::testing::TestWithParam<size_t> {
   protected:
    void SetUp() override {
        ResetScene();
        scene.fps = 60;
    }
    void TearDown() override { ResetScene(); }
};

// The program's step shares its work from 384 agents on, where the second thread was measured to
// pay (docs/performance.md), and then hands it every band of chains to carry: a second thread
// that only set headings would halve the step's speed without changing a bit.
TEST_P(ProgramScheduleTest, SharesFrom384AgentsOnAndHandsTheSecondThreadEveryBand) {
    const size_t agentes = GetParam();
    for (size_t i = 0; i < agentes; ++i) {
        const float x = -1.9f + 0.01f * static_cast<float>(i % 380);
        const float y = -1.9f + 0.3f * static_cast<float>(i / 380);
        AddAgente(x, y, 0, 0);
    }
    const StepCounters before = programStepCounters;
    StepSimulation();
    const bool shared = kStepHasSecondThread && agentes >= 384;
    EXPECT_EQ(programStepCounters.sharedFrames - before.sharedFrames, shared ? 1u : 0u);
    const size_t bands = (agentes + kBand - 1) / kBand;
    EXPECT_EQ(programStepCounters.handedBands - before.handedBands, shared ? bands : 0u);
}

INSTANTIATE_TEST_SUITE_P(AroundTheThreshold, ProgramScheduleTest,
                         ::testing::Values(size_t{1}, size_t{383}, size_t{384}, size_t{1000}));

}  // namespace
