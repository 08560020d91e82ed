// What the real program draws, read back from its window. Every texture slot is one solid
// colour here, so a pixel names the element drawn on it.
#include <gtest/gtest.h>

#include "gfx/slots.h"
#include "gfx/toolbar.h"
#include "tests/e2e/program_fixture.h"

namespace {

using e2e::Picture;
using e2e::SlotOf;
using RendererTest = e2e::ProgramTest;
using namespace e2e::input;

TEST_F(RendererTest, EmptySceneShowsGridGoalAndToolbarWithFirstButtonLit) {
    const auto picture = session->WaitForPicture(
        [&](const Picture& p) { return SlotAtWorld(p, 0, 0) == kSlotGoal; });
    ASSERT_TRUE(picture.has_value());
    const Picture& p = *picture;
    // The background fills the view, corners included.
    EXPECT_EQ(SlotOf(p.At(2, 2)), kSlotEditingBackground);
    EXPECT_EQ(SlotOf(p.At(637, 2)), kSlotEditingBackground);
    EXPECT_EQ(SlotOf(p.At(2, 637)), kSlotEditingBackground);
    // The goal marker: 0.2 wide at the origin, unrotated, so its corners are filled ...
    EXPECT_EQ(SlotAtWorld(p, 0.09, 0.09), kSlotGoal);
    EXPECT_EQ(SlotAtWorld(p, -0.09, -0.09), kSlotGoal);
    // ... and nothing beyond them.
    EXPECT_EQ(SlotAtWorld(p, 0.12, 0), kSlotEditingBackground);
    EXPECT_EQ(SlotAtWorld(p, 0, -0.12), kSlotEditingBackground);
    // The toolbar along the bottom edge, and the background just beside and above it.
    constexpr double kBeside = 0.05;  // world units past a button's edge
    EXPECT_EQ(SlotAtWorld(p, kButtonCentreX[0], kButtonCentreY), ButtonSlot(1, 1));
    EXPECT_EQ(SlotAtWorld(p, kButtonCentreX[1], kButtonCentreY), ButtonSlot(2, 0));
    EXPECT_EQ(SlotAtWorld(p, kButtonCentreX[2], kButtonCentreY), ButtonSlot(3, 0));
    EXPECT_EQ(SlotAtWorld(p, kButtonCentreX[0] - kButtonHalfSize - kBeside, kButtonCentreY),
              kSlotEditingBackground);
    EXPECT_EQ(SlotAtWorld(p, kButtonCentreX[2] + kButtonHalfSize + kBeside, kButtonCentreY),
              kSlotEditingBackground);
    EXPECT_EQ(SlotAtWorld(p, kButtonCentreX[1], kButtonCentreY + kButtonHalfSize + kBeside),
              kSlotEditingBackground);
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
        return SlotAtWorld(p, x + 0.09, y + 0.09) == kSlotHighlight &&
               SlotAtWorld(p, x - 0.09, y - 0.09) == kSlotHighlight;
    }
};

TEST_F(TwoStandingAgentsTest, RunModeShowsTheGroundAndStandingSpritesHighlightedOnlyWhenSelected) {
    const auto shown = session->WaitForPicture([&](const Picture& p) {
        return SlotAtWorld(p, 0, 1.5) == kSlotRunningBackground &&
               SlotAtWorld(p, kAx, kAy) == kSlotStanding &&
               SlotAtWorld(p, kBx, kBy) == kSlotStanding && Highlighted(p, kBx, kBy);
    });
    ASSERT_TRUE(shown.has_value());
    EXPECT_FALSE(Highlighted(*shown, kAx, kAy));
    EXPECT_EQ(SlotAtWorld(*shown, kAx + 0.09, kAy + 0.09), kSlotRunningBackground);
}

TEST_F(TwoStandingAgentsTest, OnlyTheAgentThatMovesWalksAndItStandsAgainWhenEditing) {
    session->Click(kRightButton, 320, 160);  // B, selected, heads for world (0, 1)
    const auto walking = session->WaitForPicture([&](const Picture& p) {
        for (int x = 340; x < 560; ++x) {
            const int slot = SlotOf(p.At(x, e2e::WorldToPixelY(1)));
            if (slot > kSlotStanding && slot < kSlotWalkingEnd) return true;
        }
        return false;
    });
    ASSERT_TRUE(walking.has_value()) << "no walking image on B's way";
    EXPECT_EQ(SlotAtWorld(*walking, kAx, kAy), kSlotStanding);

    session->Click(kLeftButton, kAgenteButtonX, kButtonY);
    const auto editing = session->WaitForPicture([&](const Picture& p) {
        if (SlotAtWorld(p, 0, 1.5) != kSlotEditingBackground) return false;
        for (int x = 0; x < p.width; ++x) {
            const int slot = SlotOf(p.At(x, e2e::WorldToPixelY(1)));
            if (slot > kSlotStanding && slot < kSlotWalkingEnd) return false;
        }
        return true;
    });
    EXPECT_TRUE(editing.has_value()) << "a walking image while editing";
}

TEST_F(TwoStandingAgentsTest, ObstacleCoversTheAgentBeneathIt) {
    session->Click(kLeftButton, kObstaculoButtonX, kButtonY);
    session->Click(kLeftButton, 140, 460);
    session->Click(kLeftButton, 180, 500);
    const auto shown = session->WaitForPicture(
        [&](const Picture& p) { return SlotAtWorld(p, kAx, kAy) == kSlotObstaculo; });
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(SlotAtWorld(*shown, kBx, kBy), kSlotStanding);
}

}  // namespace

namespace {

// Every frame held on screen for a second, so that the first frame after a mode change can be
// read back: it shows the new mode's button lit over the old mode's background.
class HeldFramesTest : public e2e::ProgramTest {
   protected:
    HeldFramesTest() { environment = e2e::FrameMarkerEnvironment({"CORVANE_FRAME_HOLD_MS=1000"}); }

    // The first picture with the given button (1 to 3) lit, or none.
    std::optional<Picture> FirstWithButtonLit(int button) {
        return session->WaitForPicture([&](const Picture& p) {
            return SlotAtWorld(p, kButtonCentreX[button - 1], kButtonCentreY) ==
                   ButtonSlot(button, 1);
        });
    }
};

TEST_F(HeldFramesTest, BackgroundFollowsAModeChangeOneFrameLate) {
    session->Click(kLeftButton, kRunButtonX, kButtonY);
    const auto entering = FirstWithButtonLit(3);
    ASSERT_TRUE(entering.has_value());
    EXPECT_EQ(SlotAtWorld(*entering, 0, 1.5), kSlotEditingBackground)
        << "the first run-mode frame shows the editing grid";
    EXPECT_TRUE(session->WaitForPicture(
        [&](const Picture& p) { return SlotAtWorld(p, 0, 1.5) == kSlotRunningBackground; }));

    session->Click(kLeftButton, kAgenteButtonX, kButtonY);
    const auto leaving = FirstWithButtonLit(1);
    ASSERT_TRUE(leaving.has_value());
    EXPECT_EQ(SlotAtWorld(*leaving, 0, 1.5), kSlotRunningBackground)
        << "the first editing frame still shows the ground";
    EXPECT_TRUE(session->WaitForPicture(
        [&](const Picture& p) { return SlotAtWorld(p, 0, 1.5) == kSlotEditingBackground; }));
}

}  // namespace
