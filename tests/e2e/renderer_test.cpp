// What the real program draws, read back from its window. Every texture slot is one solid
// colour here, so a pixel names the element drawn on it.
#include <gtest/gtest.h>

#include "e2e/program_fixture.h"

namespace {

using e2e::Picture;
using e2e::SlotOf;
using RendererTest = e2e::ProgramTest;
using namespace e2e::input;

TEST_F(RendererTest, EmptySceneShowsGridGoalAndToolbarWithFirstButtonLit) {
    const auto picture = session->WaitForPicture([&](const Picture& p) {
        return SlotAtWorld(p, 0, 0) == 18;
    });
    ASSERT_TRUE(picture.has_value());
    const Picture& p = *picture;
    // The background fills the view, corners included.
    EXPECT_EQ(SlotOf(p.At(2, 2)), 21);
    EXPECT_EQ(SlotOf(p.At(637, 2)), 21);
    EXPECT_EQ(SlotOf(p.At(2, 637)), 21);
    // The goal marker: 0.2 wide at the origin, unrotated, so its corners are filled ...
    EXPECT_EQ(SlotAtWorld(p, 0.09, 0.09), 18);
    EXPECT_EQ(SlotAtWorld(p, -0.09, -0.09), 18);
    // ... and nothing beyond them.
    EXPECT_EQ(SlotAtWorld(p, 0.12, 0), 21);
    EXPECT_EQ(SlotAtWorld(p, 0, -0.12), 21);
    // The toolbar along the bottom edge.
    EXPECT_EQ(SlotAtWorld(p, -0.4, -1.87), 12);
    EXPECT_EQ(SlotAtWorld(p, 0, -1.87), 15);
    EXPECT_EQ(SlotAtWorld(p, 0.4, -1.87), 17);
    EXPECT_EQ(SlotAtWorld(p, -0.65, -1.87), 21);
    EXPECT_EQ(SlotAtWorld(p, 0.65, -1.87), 21);
    EXPECT_EQ(SlotAtWorld(p, 0, -1.62), 21);
}

}  // namespace

namespace {

// Two agents standing on their own goals, so that nothing moves them: A at world (-1, -1), not
// selected; B at world (1, 1), selected. Ends in run mode.
class TwoStandingAgentsTest : public e2e::ProgramTest {
   protected:
    static constexpr double kAx = -1, kAy = -1, kBx = 1, kBy = 1;

    void SetUp() override {
        ProgramTest::SetUp();
        if (HasFatalFailure()) return;
        session->Click(kLeftButton, kRunButtonX, kButtonY);
        session->Click(kRightButton, 160, 480);  // the goal at A's place
        session->Click(kLeftButton, kAgenteButtonX, kButtonY);
        session->Click(kLeftButton, 160, 480);  // A
        session->Click(kLeftButton, kRunButtonX, kButtonY);
        session->Click(kLeftButton, 10, 10);  // a box around nothing deselects A
        session->Click(kLeftButton, 20, 20);
        session->Click(kRightButton, 480, 160);  // the goal at B's place, given to nobody
        session->Click(kLeftButton, kAgenteButtonX, kButtonY);
        session->Click(kLeftButton, 480, 160);  // B, selected
        session->Click(kLeftButton, kRunButtonX, kButtonY);
    }

    // The faint push between the agents turns them, so look where no turn of the sprite reaches
    // (it spans 0.117 from its centre) but the highlight does: near its corners.
    static bool Highlighted(const Picture& p, double x, double y) {
        return SlotAtWorld(p, x + 0.09, y + 0.09) == 22 && SlotAtWorld(p, x - 0.09, y - 0.09) == 22;
    }
};

TEST_F(TwoStandingAgentsTest, RunModeShowsTheGroundAndStandingSpritesHighlightedOnlyWhenSelected) {
    const auto shown = session->WaitForPicture([&](const Picture& p) {
        return SlotAtWorld(p, 0, 1.5) == 11 && SlotAtWorld(p, kAx, kAy) == 0 && SlotAtWorld(p, kBx, kBy) == 0 &&
               Highlighted(p, kBx, kBy);
    });
    ASSERT_TRUE(shown.has_value());
    EXPECT_FALSE(Highlighted(*shown, kAx, kAy));
    EXPECT_EQ(SlotAtWorld(*shown, kAx + 0.09, kAy + 0.09), 11);
}

TEST_F(TwoStandingAgentsTest, OnlyTheAgentThatMovesWalksAndItStandsAgainWhenEditing) {
    session->Click(kRightButton, 320, 160);  // B, selected, heads for world (0, 1)
    const auto walking = session->WaitForPicture([&](const Picture& p) {
        for (int x = 340; x < 560; ++x) {
            const int slot = SlotOf(p.At(x, e2e::WorldToPixelY(1)));
            if (slot >= 1 && slot <= 10) return true;
        }
        return false;
    });
    ASSERT_TRUE(walking.has_value()) << "no walking image on B's way";
    EXPECT_EQ(SlotAtWorld(*walking, kAx, kAy), 0);

    session->Click(kLeftButton, kAgenteButtonX, kButtonY);
    const auto editing = session->WaitForPicture([&](const Picture& p) {
        if (SlotAtWorld(p, 0, 1.5) != 21) return false;
        for (int x = 0; x < 640; ++x) {
            const int slot = SlotOf(p.At(x, e2e::WorldToPixelY(1)));
            if (slot >= 1 && slot <= 10) return false;
        }
        return true;
    });
    EXPECT_TRUE(editing.has_value()) << "a walking image while editing";
}

TEST_F(TwoStandingAgentsTest, ObstacleCoversTheAgentBeneathIt) {
    session->Click(kLeftButton, kObstaculoButtonX, kButtonY);
    session->Click(kLeftButton, 140, 460);
    session->Click(kLeftButton, 180, 500);
    const auto shown = session->WaitForPicture([&](const Picture& p) { return SlotAtWorld(p, kAx, kAy) == 19; });
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(SlotAtWorld(*shown, kBx, kBy), 0);
}

}  // namespace

namespace {

// Every frame held on screen for a second, so that the first frame after a mode change can be
// read back: it shows the new mode's button lit over the old mode's background.
class HeldFramesTest : public e2e::ProgramTest {
   protected:
    HeldFramesTest() { environment = e2e::FrameMarkerEnvironment({"CORVANE_FRAME_HOLD_MS=1000"}); }

    // The first picture with the given button lit, or none.
    std::optional<Picture> FirstWithButtonLit(double buttonX, int litSlot) {
        return session->WaitForPicture([&](const Picture& p) { return SlotAtWorld(p, buttonX, -1.87) == litSlot; });
    }
};

TEST_F(HeldFramesTest, BackgroundFollowsAModeChangeOneFrameLate) {
    session->Click(kLeftButton, kRunButtonX, kButtonY);
    const auto entering = FirstWithButtonLit(0.4, 16);
    ASSERT_TRUE(entering.has_value());
    EXPECT_EQ(SlotAtWorld(*entering, 0, 1.5), 21) << "the first run-mode frame shows the editing grid";
    EXPECT_TRUE(session->WaitForPicture([&](const Picture& p) { return SlotAtWorld(p, 0, 1.5) == 11; }));

    session->Click(kLeftButton, kAgenteButtonX, kButtonY);
    const auto leaving = FirstWithButtonLit(-0.4, 12);
    ASSERT_TRUE(leaving.has_value());
    EXPECT_EQ(SlotAtWorld(*leaving, 0, 1.5), 11) << "the first editing frame still shows the ground";
    EXPECT_TRUE(session->WaitForPicture([&](const Picture& p) { return SlotAtWorld(p, 0, 1.5) == 21; }));
}

}  // namespace
