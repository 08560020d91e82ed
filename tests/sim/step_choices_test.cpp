// The choices the step makes that change no bit, only its speed, so that no test of its results
// can see them: the width of the batches' vectors, and which frames the second thread shares and
// what it is handed to carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "sim/pushes.h"
#include "sim/step.h"
#include "sim/step_threads.h"
#include "tests/sim/sim_scene.h"
#include "tests/sim/widths.h"
#include "world/scene.h"

namespace {

// The vectors each set of instructions the batches may be compiled for holds.
struct InstructionsRow {
    const char* name;
    unsigned vectorBits;
};
const InstructionsRow kInstructions[] = {{"AVX512", 512}, {"AVX2", 256},        {"SSE2", 128},
                                         {"NEON", 128},   {"WasmSIMD128", 128}, {"Scalar", 0}};

// Whether this processor says it has the instructions: on x86-64 the extensions past the
// baseline are asked of the processor; a build's own instructions every processor it runs on has.
bool ProcessorHas(const std::string& instructions) {
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (instructions == "AVX512") {
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq");
    }
    if (instructions == "AVX2") return __builtin_cpu_supports("avx2");
#endif
    return instructions == "SSE2" || instructions == "NEON" || instructions == "WasmSIMD128" ||
           instructions == "Scalar";
}

TEST(BatchWidthTest, EachSetHasItsInstructionsWidthAndRunsWhereTheProcessorHasThem) {
    ASSERT_GT(kCompiledBatchCount, 0u);
    for (const Batches& batches : EveryWidth()) {
        const auto row = std::find_if(
            std::begin(kInstructions), std::end(kInstructions),
            [&batches](const InstructionsRow& r) { return std::string(r.name) == batches.name; });
        ASSERT_NE(row, std::end(kInstructions)) << batches.name;
        EXPECT_EQ(batches.vectorBits, row->vectorBits) << batches.name;
        EXPECT_EQ(batches.runsHere(), ProcessorHas(batches.name)) << batches.name;
    }
}

// Widest first, and the program takes the first that runs here: the widest this processor has.
TEST(BatchWidthTest, TheProgramsIsTheWidestThatRunsHere) {
    const std::vector<Batches> widths = EveryWidth();
    for (size_t i = 1; i < widths.size(); ++i) {
        EXPECT_GT(widths[i - 1].vectorBits, widths[i].vectorBits) << widths[i].name;
    }
    const auto widest = std::find_if(widths.begin(), widths.end(),
                                     [](const Batches& batches) { return batches.runsHere(); });
    ASSERT_NE(widest, widths.end()) << "no set of batches runs here";
    EXPECT_STREQ(ChosenBatches().name, widest->name);
    EXPECT_EQ(ChosenBatches().addAgentPushes, widest->addAgentPushes);
}

#if defined(__x86_64__)
// Every width an x86-64 processor may have is compiled, so that each one this processor has is
// tested on it natively.
TEST(BatchWidthTest, X8664HasEveryWidthCompiled) {
    std::vector<unsigned> bits;
    for (const Batches& batches : EveryWidth()) bits.push_back(batches.vectorBits);
    EXPECT_EQ(bits, (std::vector<unsigned>{512, 256, 128}));
}
#endif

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
