// The crowd every build checks itself with (sim/crowd_check.h) gives the stored digest under every
// schedule of the step's threads, and the program's own schedule shares each of its frames with
// the second thread wherever the build has one. The page's tests hold the page, on one thread and
// on two, to the same stored digest (tests/page/threads.test.mjs reads this file's values).
//
// The stored value was written by this test with CORVANE_WRITE_DIGESTS=1 in the environment;
// write it again only for an intended change of the step or of the crowd, and say why in the
// commit.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sim/crowd_check.h"
#include "sim/step.h"
#include "tests/sim/schedules.h"
#include "tests/sim/stored_values.h"
#include "tests/support/row_name.h"
#include "world/scene.h"

namespace {

constexpr size_t kAgentes = 1000;
constexpr int kFrames = 30;
const std::string kDigestPath =
    std::string(CORVANE_SOURCE_DIR) + "/tests/sim/crowd_check_digest.txt";

// The stored digest of the crowd of kAgentes stepped kFrames frames; 0 when it cannot be read.
uint64_t StoredDigest() {
    for (const StoredRecord& r : ReadStoredRecords(kDigestPath)) {
        if (r.size() == 3 && std::stoul(r[0]) == kAgentes && std::stoi(r[1]) == kFrames)
            return std::strtoull(r[2].c_str(), nullptr, 16);
    }
    return 0;
}

class CrowdCheckTest : public ::testing::TestWithParam<ScheduleRow> {
   protected:
    void SetUp() override {
        if (!RunsHere(GetParam().schedule)) GTEST_SKIP() << kNoSecondThread;
    }
    void TearDown() override { ResetScene(); }
};

TEST_P(CrowdCheckTest, MeetsTheStoredDigest) {
    StepCounters counters;
    const uint64_t digest = StepCheckedCrowd(kAgentes, kFrames, GetParam().schedule, &counters);
    if (std::getenv("CORVANE_WRITE_DIGESTS") != nullptr) {
        if (GetParam().schedule != StepSchedule::kShared) GTEST_SKIP();
        const std::string comment =
            "Agents, frames and the digest of the checked crowd (sim/crowd_check.h) stepped so.";
        ASSERT_TRUE(WriteStoredRecords(
            kDigestPath, comment, {StoredLine("%zu %d %016" PRIx64, kAgentes, kFrames, digest)}))
            << kDigestPath;
        GTEST_SKIP() << "wrote " << kDigestPath;
    }
    EXPECT_EQ(digest, StoredDigest()) << std::hex << digest;
    ExpectCarriedAsScheduled(GetParam().schedule, counters, kAgentes, kFrames);
    // The program's schedule shares every frame of so large a crowd wherever there is a second
    // thread: in the browser's build with threads too, which the page's tests read.
    if (GetParam().schedule == StepSchedule::kShared) {
        EXPECT_EQ(counters.sharedFrames, kStepHasSecondThread ? size_t{kFrames} : 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(EverySchedule, CrowdCheckTest, ::testing::ValuesIn(kEverySchedule),
                         RowName());

}  // namespace
