// The schedules the step can share its work by, for the tests that must get the same bits under
// each of them, and what each must have carried.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "sim/step.h"
#include "sim/step_threads.h"

struct ScheduleRow {
    const char* name;
    StepSchedule schedule;
};

inline const ScheduleRow kEverySchedule[] = {
    {"Program", StepSchedule::kShared},
    {"OneThread", StepSchedule::kOneThread},
    {"SharedAtAnySize", StepSchedule::kSharedAtAnySize},
    {"CarryFirst", StepSchedule::kCarryFirst},
    {"CarryNothing", StepSchedule::kCarryNothing},
};

// Whether the schedule runs as itself in this build. Without a second thread (the browser's
// one-thread build) the schedules that need one would only repeat the one-thread run.
inline bool RunsHere(StepSchedule schedule) {
    return kStepHasSecondThread || schedule == StepSchedule::kShared ||
           schedule == StepSchedule::kOneThread;
}

constexpr const char* kNoSecondThread =
    "this build has no second thread: the schedule would only repeat the one-thread run";

// The pushes a frame of `agentes` agents lets the second thread carry at most: each agent's
// chain can hold, before the stepping thread takes its block, the pushes of every agent in
// earlier blocks.
inline size_t MostCarriedPushes(size_t agentes) {
    size_t pushes = 0;
    for (size_t k = 0; k < agentes; ++k) pushes += k / kBlock * kBlock;
    return pushes;
}

// Blocks of such a frame that can hold carried pushes: all but the first.
inline size_t MostCarriedBlocks(size_t agentes) {
    return agentes <= kBlock ? 0 : (agentes + kBlock - 1) / kBlock - 1;
}

// The counters of `frames` frames of `agentes` agents show the carrying the schedule calls for:
// none on one thread, every push it could with kCarryFirst, and anything up to that where the
// threads run freely.
inline void ExpectCarriedAsScheduled(StepSchedule schedule, const StepCounters& counters,
                                     size_t agentes, size_t frames) {
    const bool shared = kStepHasSecondThread && schedule != StepSchedule::kOneThread &&
                        (schedule != StepSchedule::kShared || agentes >= kStepSharedFromAgentes);
    if (!shared || schedule == StepSchedule::kCarryNothing) {
        EXPECT_EQ(counters.carriedBlocks, 0u);
        EXPECT_EQ(counters.carriedPushes, 0u);
    } else if (schedule == StepSchedule::kCarryFirst) {
        EXPECT_EQ(counters.carriedBlocks, MostCarriedBlocks(agentes) * frames);
        EXPECT_EQ(counters.carriedPushes, MostCarriedPushes(agentes) * frames);
    } else {
        EXPECT_LE(counters.carriedBlocks, MostCarriedBlocks(agentes) * frames);
        EXPECT_LE(counters.carriedPushes, MostCarriedPushes(agentes) * frames);
        EXPECT_LE(counters.carriedBlocks, counters.carriedPushes);
    }
}
