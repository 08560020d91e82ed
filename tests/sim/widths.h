// The widths of vector this build compiled the batches of pushes for, for the tests that must get
// the same bits from each of them: every width this processor runs is stepped natively, and a
// width it lacks is skipped here and run by `./test cpus` under an emulated processor.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "sim/pushes.h"
#include "tests/sim/schedules.h"

inline std::vector<Batches> EveryWidth() {
    return std::vector<Batches>(kCompiledBatches, kCompiledBatches + kCompiledBatchCount);
}

// Test lists and failure reports name a set of batches by its instructions.
inline void PrintTo(const Batches& batches, std::ostream* out) { *out << batches.name; }

// Why a test of these batches does not run on this processor.
inline std::string LacksWidth(const Batches& batches) {
    return "this processor lacks " + std::string(batches.name) + ", the " +
           std::to_string(batches.vectorBits) + "-bit batches' instructions";
}

// One way to step: a schedule of the threads at a width of the batches.
struct StepWay {
    std::string name;
    StepSchedule schedule;
    Batches batches;
};
inline void PrintTo(const StepWay& way, std::ostream* out) { *out << way.name; }

inline std::vector<StepWay> EveryScheduleAtEveryWidth() {
    std::vector<StepWay> ways;
    for (const ScheduleRow& row : kEverySchedule) {
        for (const Batches& batches : EveryWidth()) {
            ways.push_back(
                StepWay{std::string(row.name) + "_" + batches.name, row.schedule, batches});
        }
    }
    return ways;
}

// Whether the program steps this way: its schedule at the widest width this processor runs.
inline bool TheProgramsWay(const StepWay& way) {
    return way.schedule == StepSchedule::kShared &&
           std::string(way.batches.name) == ChosenBatches().name;
}

// Why the way does not step as itself here, or nothing where it does.
inline std::string WhyNotHere(const StepWay& way) {
    if (!RunsHere(way.schedule)) return kNoSecondThread;
    if (!way.batches.runsHere()) return LacksWidth(way.batches);
    return "";
}

// A test of the batches run at every width with every row of a table: the fixture skips a width
// this processor lacks, and names each run after its width and its row, as AVX2_OneWholeBatch.
template <typename Row>
class AtEveryWidth : public ::testing::TestWithParam<std::tuple<Batches, Row>> {
   protected:
    void SetUp() override {
        if (!Width().runsHere()) GTEST_SKIP() << LacksWidth(Width());
    }
    const Batches& Width() const { return std::get<0>(this->GetParam()); }
    const Row& Case() const { return std::get<1>(this->GetParam()); }
};

struct WidthAndRowName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<std::tuple<Batches, Row>>& info) const {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    }
};
