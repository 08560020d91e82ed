// Mouse editing through the real program: real pointer events in, the window's picture out.
// Every texture slot is one solid colour here, so a pixel names the element drawn on it.
#include <gtest/gtest.h>

#include "gfx/slots.h"
#include "gfx/toolbar.h"
#include "tests/e2e/program_fixture.h"

namespace {

using e2e::Picture;
using MouseEditingTest = e2e::ProgramTest;
using namespace e2e::input;

// Whether a slot is drawn within a few pixels of a world point: a one-pixel line may fall a
// pixel either side of where the camera mapping rounds to.
bool SlotNearWorld(const Picture& p, double wx, double wy, int slot) {
    constexpr int kReach = 2;  // pixels
    const int cx = e2e::WorldToPixelX(wx);
    const int cy = e2e::WorldToPixelY(wy);
    for (int y = cy - kReach; y <= cy + kReach; ++y)
        for (int x = cx - kReach; x <= cx + kReach; ++x)
            if (e2e::SlotOf(p.At(x, y)) == slot) return true;
    return false;
}

struct ModeCase {
    int px, py;     // the press, on the toolbar
    int litButton;  // 1 to 3; the other two are drawn unlit
};

TEST_F(MouseEditingTest, ToolbarPressLightsTheButtonOfTheNewMode) {
    // The band's corners and the border columns 288 and 350, written out: they belong to the
    // later button.
    const ModeCase presses[] = {{288, 600, 2},
                                {350, 600, 3},
                                {228, 580, 1},
                                {410, 639, 3},
                                {kObstaculoButtonX, kButtonY, 2}};
    for (const ModeCase& c : presses) {
        session->Click(kLeftButton, c.px, c.py);
        const auto shown = session->WaitForPicture([&](const Picture& p) {
            for (int b = 1; b <= kToolbarButtons; ++b) {
                const int slot = ButtonSlot(b, b == c.litButton ? 1 : 0);
                if (SlotAtWorld(p, kButtonCentreX[b - 1], kButtonCentreY) != slot) return false;
            }
            return true;
        });
        EXPECT_TRUE(shown.has_value()) << "after a press at " << c.px << ", " << c.py;
    }
}

TEST_F(MouseEditingTest, PlacedAgentAppearsWhereClickedWithItsHighlight) {
    // Pixel (240, 480) is world (-0.5, -1); 240 + 480 is a whole turn, so the sprite stands
    // upright: 0.12 wide and 0.2 high inside its 0.2 by 0.2 highlight.
    constexpr double kX = -0.5;
    constexpr double kY = -1.0;
    session->Click(kLeftButton, 240, 480);
    const auto shown = session->WaitForPicture(
        [&](const Picture& p) { return SlotAtWorld(p, kX, kY) == kSlotStanding; });
    ASSERT_TRUE(shown.has_value());
    const Picture& p = *shown;
    EXPECT_EQ(SlotAtWorld(p, kX, kY + 0.08), kSlotStanding);
    EXPECT_EQ(SlotAtWorld(p, kX + 0.08, kY), kSlotHighlight);
    EXPECT_EQ(SlotAtWorld(p, kX - 0.08, kY + 0.08), kSlotHighlight);
    EXPECT_EQ(SlotAtWorld(p, kX + 0.13, kY), kSlotEditingBackground);
    EXPECT_EQ(SlotAtWorld(p, kX, kY - 0.13), kSlotEditingBackground);
}

TEST_F(MouseEditingTest, ObstaclePreviewFollowsThePointerAndTheObstacleComesWithTheSecondClick) {
    session->Click(kLeftButton, kObstaculoButtonX, kButtonY);
    session->Click(kLeftButton, 100, 100);  // world (-1.375, 1.375)

    session->MoveTo(300, 300);  // world (-0.125, 0.125)
    EXPECT_TRUE(session->WaitForPicture([&](const Picture& p) {
        return SlotAtWorld(p, -0.25, 0.25) == kSlotObstaculoPreview &&
               SlotAtWorld(p, -1.25, 1.25) == kSlotObstaculoPreview;
    }));

    session->MoveTo(150, 150);  // world (-1.0625, 1.0625): the preview shrinks back
    EXPECT_TRUE(session->WaitForPicture([&](const Picture& p) {
        return SlotAtWorld(p, -0.25, 0.25) == kSlotEditingBackground &&
               SlotAtWorld(p, -1.25, 1.25) == kSlotObstaculoPreview;
    }));

    session->Click(kLeftButton, 200, 50);  // world (-0.75, 1.6875)
    const auto placed = session->WaitForPicture(
        [&](const Picture& p) { return SlotAtWorld(p, -1.0625, 1.53) == kSlotObstaculo; });
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(SlotAtWorld(*placed, -1.25, 1.25), kSlotEditingBackground);  // no preview any more
    EXPECT_EQ(SlotAtWorld(*placed, -0.6, 1.53), kSlotEditingBackground);  // nothing past the corner
}

TEST_F(MouseEditingTest, SelectionOutlineShowsAndFollowsThePointerWhileTheBoxIsOpen) {
    session->Click(kLeftButton, kRunButtonX, kButtonY);
    session->Click(kLeftButton, 100, 100);  // world (-1.375, 1.375)
    session->MoveTo(300, 300);              // world (-0.125, 0.125)
    const auto open = session->WaitForPicture([&](const Picture& p) {
        return SlotNearWorld(p, -0.75, 1.375, kSlotSelectionBox) &&
               SlotNearWorld(p, -0.75, 0.125, kSlotSelectionBox) &&
               SlotNearWorld(p, -1.375, 0.75, kSlotSelectionBox) &&
               SlotNearWorld(p, -0.125, 0.75, kSlotSelectionBox);
    });
    ASSERT_TRUE(open.has_value());
    EXPECT_EQ(SlotAtWorld(*open, -0.75, 0.75), kSlotRunningBackground);  // an outline, not filled

    session->MoveTo(400, 400);  // world (0.5, -0.5)
    EXPECT_TRUE(session->WaitForPicture([&](const Picture& p) {
        return SlotNearWorld(p, 0.5, 0.5, kSlotSelectionBox) &&
               !SlotNearWorld(p, -0.125, 0.75, kSlotSelectionBox);
    }));

    session->Click(kLeftButton, 400, 400);
    EXPECT_TRUE(session->WaitForPicture([&](const Picture& p) {
        return !SlotNearWorld(p, -0.75, 1.375, kSlotSelectionBox) &&
               !SlotNearWorld(p, 0.5, 0.5, kSlotSelectionBox);
    }));
}

TEST_F(MouseEditingTest, RightPressInRunModeMovesTheGoalMarker) {
    // The marker spins in run mode: sample it within the circle its corners never leave.
    constexpr double kInside = 0.05;  // world units from its centre
    session->Click(kLeftButton, kRunButtonX, kButtonY);
    session->Click(kRightButton, 480, 160);  // world (1, 1)
    const auto moved = session->WaitForPicture([&](const Picture& p) {
        return SlotAtWorld(p, 1, 1) == kSlotGoal && SlotAtWorld(p, 0, 0) == kSlotRunningBackground;
    });
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(SlotAtWorld(*moved, 1 + kInside, 1), kSlotGoal);
    EXPECT_EQ(SlotAtWorld(*moved, 1, 1 - kInside), kSlotGoal);
    EXPECT_EQ(SlotAtWorld(*moved, 1.2, 1), kSlotRunningBackground);
}

}  // namespace
