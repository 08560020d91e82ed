// The texture slot each element is drawn with.
#include "gfx/slots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/row_name.h"

namespace {

// One table row: the frame and moving flag set on the Agente, the running flag passed beside it,
// and the slot SpriteSlot must return.
struct SpriteCase {
    const char* name;
    float frame;
    uint8_t moving;
    uint8_t running;
    int slot;
};

class SpriteSlotTest : public ::testing::TestWithParam<SpriteCase> {};

TEST_P(SpriteSlotTest, WalksOnlyWhileRunningAndMoving) {
    const SpriteCase c = GetParam();
    // The braces zero every Agente field; only frame and moving are then set.
    Agente a{};
    a.frame = c.frame;
    a.moving = c.moving;
    EXPECT_EQ(SpriteSlot(a, c.running), c.slot);
}

// Frame 7.9 gives slot 7, so the frame is cut to a whole number. Frame 11, negative, NaN and
// infinite frames all fall back to slot 0, the one used when standing.
INSTANTIATE_TEST_SUITE_P(
    Table, SpriteSlotTest,
    ::testing::Values(
        SpriteCase{"WalkingFrame7", 7.9f, 1, 1, 7}, SpriteCase{"WalkingFrame1", 1.0f, 1, 1, 1},
        SpriteCase{"WalkingFrame10", 10.99f, 1, 1, 10},
        SpriteCase{"StillWhileRunning", 7.9f, 0, 1, 0},
        SpriteCase{"MovingWhileEditing", 7.9f, 1, 0, 0},
        SpriteCase{"StillWhileEditing", 7.9f, 0, 0, 0},
        // Frames the animation never produces still name an existing image.
        SpriteCase{"FrameEleven", 11.0f, 1, 1, 0}, SpriteCase{"NegativeFrame", -3.0f, 1, 1, 0},
        SpriteCase{"FrameNotANumber", std::numeric_limits<float>::quiet_NaN(), 1, 1, 0},
        SpriteCase{"InfiniteFrame", std::numeric_limits<float>::infinity(), 1, 1, 0}),
    RowName());

// Buttons 1 to 3 take two slots each from 12, lit first, so button b lit is 10 + 2b: button 2
// gives 14 lit and 15 unlit.
TEST(ButtonSlotTest, LitImageStandsBeforeTheUnlitOne) {
    EXPECT_EQ(ButtonSlot(1, 1), 12);
    EXPECT_EQ(ButtonSlot(1, 0), 13);
    EXPECT_EQ(ButtonSlot(2, 1), 14);
    EXPECT_EQ(ButtonSlot(2, 0), 15);
    EXPECT_EQ(ButtonSlot(3, 1), 16);
    EXPECT_EQ(ButtonSlot(3, 0), 17);
}

// Running (1) draws slot 11 as the ground; editing (0) draws slot 21 as the grid.
TEST(BackgroundSlotTest, RunningGroundElseEditingGrid) {
    EXPECT_EQ(BackgroundSlot(1), 11);
    EXPECT_EQ(BackgroundSlot(0), 21);
}

}  // namespace
