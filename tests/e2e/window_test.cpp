// The window, the keys and the frame loop of the real program under Xvfb.
#include <gtest/gtest.h>

#include "tests/e2e/program_fixture.h"

namespace {

using WindowTest = e2e::ProgramTest;

// Only the window as the program first opens it is checked: its name, a 640 by 640 size and a
// position of 100, 100, all read back through the session.
TEST_F(WindowTest, OpensTitledSquareWindowAtItsPlace) {
    EXPECT_EQ(session->WindowName(), "Corvane");
    const e2e::Geometry g = session->WindowGeometry();
    EXPECT_EQ(g.width, 640);
    EXPECT_EQ(g.height, 640);
    EXPECT_EQ(g.x, 100);
    EXPECT_EQ(g.y, 100);
}

// When both sides change, the program is expected to put the window back to 640 by 640. PollUntil
// retries the read because the snap-back comes some time after the resize.
TEST_F(WindowTest, ResizeOfBothSidesSnapsBackToSquare) {
    ASSERT_TRUE(session->Resize(800, 500));
    EXPECT_TRUE(e2e::PollUntil([&] {
        const e2e::Geometry g = session->WindowGeometry();
        return g.width == 640 && g.height == 640;
    }));
}

TEST_F(WindowTest, ResizeOfOneSideKeepsTheNewSize) {
    ASSERT_TRUE(session->Resize(640, 500));
    // Only a new height is requested here, so 500 must show up first. F3's output then proves that
    // frames have run since, so a snap-back would already be visible.
    EXPECT_TRUE(e2e::PollUntil([&] { return session->WindowGeometry().height == 500; }));
    // The program would have asked for 640 by 640 by now if it were going to.
    session->Key("F3");
    ASSERT_TRUE(session->program.WaitForOutput("FPS: "));
    const e2e::Geometry g = session->WindowGeometry();
    EXPECT_EQ(g.width, 640);
    EXPECT_EQ(g.height, 500);
}

// The expected text ties the pointer at pixel 160, 480 to world -1, -1. The second poll waits for
// the newline after "FPS: ", so the line is whole before it is cut out.
TEST_F(WindowTest, F3PrintsPointerInPixelsAndWorldAndTheFrameRate) {
    session->MoveTo(160, 480);
    session->Key("F3");
    ASSERT_TRUE(session->program.WaitForOutput("FPS: "));
    ASSERT_TRUE(e2e::PollUntil([&] {
        const std::string& out = session->program.Output();
        const size_t fps = out.find("FPS: ");
        return out.find('\n', fps) != std::string::npos;
    }));
    const std::string& out = session->program.Output();
    const size_t start = out.find("PIXELS:");
    ASSERT_NE(start, std::string::npos) << out;
    const std::string lines = out.substr(start);
    const std::string expected = "PIXELS: x 160,y 480\nRELATIVO: x -1.000000,y -1.000000\nFPS: ";
    ASSERT_EQ(lines.substr(0, expected.size()), expected);
    // The frame rate is the text from the end of "FPS: " to the next newline; it must be non-empty
    // and all digits.
    const std::string fps =
        lines.substr(expected.size(), lines.find('\n', expected.size()) - expected.size());
    ASSERT_FALSE(fps.empty());
    EXPECT_EQ(fps.find_first_not_of("0123456789"), std::string::npos) << fps;
}

TEST_F(WindowTest, EscapeEndsTheProgramWithStatusZero) {
    session->MoveTo(320, 320);
    session->Key("Escape");
    // WaitForExit gives no value while the process still runs, so an empty optional means Escape
    // did not end it.
    const std::optional<int> status = session->program.WaitForExit();
    ASSERT_TRUE(status.has_value()) << "still running after Escape";
    EXPECT_EQ(*status, 0);
}

TEST_F(WindowTest, OtherKeysLeaveTheProgramRunning) {
    session->MoveTo(320, 320);
    session->Key("a");
    session->Key("space");
    session->Key("F1");
    session->Key("F3");
    // F3 is sent last, so its output shows the program reached it after the other keys before
    // Running is checked.
    ASSERT_TRUE(session->program.WaitForOutput("FPS: "));
    EXPECT_TRUE(session->program.Running());
}

}  // namespace
