// The tour that the run command plays on a machine without a display: the real program, the
// real images, the script in tools/tour/tour.txt.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tools/harness/harness.h"

namespace fs = std::filesystem;

namespace {

constexpr uintmax_t kGifLimit = 5 * 1024 * 1024;  // bytes
constexpr int kGifSide = 480;                     // pixels
// The tour waits 9 s in its script and captures about 40 frames: on a busy machine it takes
// longer than a helper command may.
constexpr e2e::Millis kTourDeadline{100000};

// Pixels of the region around (cx, cy) that differ between two pictures of one size.
int ChangedAround(const e2e::Picture& a, const e2e::Picture& b, int cx, int cy) {
    constexpr int kReach = 10;  // pixels: about an agent's sprite
    int changed = 0;
    for (int y = cy - kReach; y <= cy + kReach; ++y)
        for (int x = cx - kReach; x <= cx + kReach; ++x)
            if (!(a.At(x, y) == b.At(x, y))) ++changed;
    return changed;
}

TEST(TourTest, LeavesScreenshotsAndAGifOfAgentsThatWalkedAway) {
    e2e::TempDir out;
    const std::string script = e2e::SourceDir() + "/tools/tour/tour.txt";
    const e2e::CommandResult run =
        e2e::RunCommand({CORVANE_TOUR, script, out.path}, "", kTourDeadline);
    ASSERT_EQ(run.status, 0) << run.out;

    const char* shots[] = {"1-agents", "2-obstacles", "3-walking", "4-arrived", "5-split", "6-end"};
    for (const char* shot : shots) {
        const std::string path = out.path + "/" + shot + ".png";
        EXPECT_NE(run.out.find(path), std::string::npos) << "path not printed: " << path;
        const e2e::Picture p = e2e::ReadPicture(path);
        EXPECT_EQ(p.width, 640) << path;
        EXPECT_EQ(p.height, 640) << path;
    }

    const std::string gif = out.path + "/tour.gif";
    ASSERT_TRUE(fs::exists(gif));
    EXPECT_LT(fs::file_size(gif), kGifLimit);
    const e2e::CommandResult frames = e2e::RunCommand({"identify", "-format", "%W %H\n", gif}, "");
    ASSERT_EQ(frames.status, 0);
    EXPECT_EQ(frames.out.substr(0, frames.out.find('\n')),
              std::to_string(kGifSide) + " " + std::to_string(kGifSide));
    EXPECT_GT(std::count(frames.out.begin(), frames.out.end(), '\n'), 20) << "too few frames";

    // Where the group stood, the agents are gone once they have walked to the goal.
    const e2e::Picture placed = e2e::ReadPicture(out.path + "/1-agents.png");
    const e2e::Picture arrived = e2e::ReadPicture(out.path + "/4-arrived.png");
    ASSERT_EQ(placed.width, arrived.width);
    const int group[][2] = {{92, 452}, {130, 430}, {168, 462}, {110, 492}, {150, 510}, {196, 424}};
    for (const auto& at : group)
        EXPECT_GT(ChangedAround(placed, arrived, at[0], at[1]), 100) << at[0] << "," << at[1];
}

}  // namespace
