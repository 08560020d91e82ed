// Frame-rate measurement and the animation it paces, at ordinary and degenerate frame rates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "sim/clock.h"
#include "tests/support/row_name.h"
#include "world/scene.h"

namespace {

// kMax and kMin let the rows sit on either side of the 32-bit millisecond clock's wrap.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// One call of CountFrameAt: the scene's counters before it, the clock reading it is given, and the
// counters expected after it.
struct CountCase {
    const char* name;
    int32_t timeBase;     // ms
    int32_t countBefore;  // frames counted before this one
    int32_t fpsBefore;
    int32_t now;  // ms
    // Expected afterwards:
    int32_t fps;
    int32_t timeBaseAfter;
    int32_t countAfter;
};

class CountFrameTest : public ::testing::TestWithParam<CountCase> {};

// The counters are written straight into the global scene, so each row checks one call on its own
// rather than a run of frames.
TEST_P(CountFrameTest, MeasuresOnlyAfterMoreThanASecond) {
    const CountCase c = GetParam();
    scene.fpsTimeBase = c.timeBase;
    scene.frameCount = c.countBefore;
    scene.fps = c.fpsBefore;
    CountFrameAt(c.now);
    EXPECT_EQ(scene.fps, c.fps);
    EXPECT_EQ(scene.fpsTimeBase, c.timeBaseAfter);
    EXPECT_EQ(scene.frameCount, c.countAfter);
}

// The rows fit this rule. The count includes the current frame. When more than 1000 ms have
// passed, fps becomes count × 1000 / elapsed, truncated, the base moves to now and the count
// restarts at 0. For example, 60 × 1000 / 1001 gives 59, and 100 frames over the wrapped 1101 ms
// give 90. Otherwise the base stays and the count rises, stopping at kMax.
INSTANTIATE_TEST_SUITE_P(
    Windows, CountFrameTest,
    ::testing::Values(
        CountCase{"ExactlyOneSecondWaits", 5000, 59, 7, 6000, 7, 5000, 60},
        CountCase{"JustOverOneSecondMeasures", 5000, 59, 7, 6001, 59, 6001, 0},
        // The first frame after a reset, long after start: one frame over the whole time.
        CountCase{"FirstFrameAfterReset", 0, 0, 60, 90000, 0, 90000, 0},
        CountCase{"SlowStartUp", 0, 0, 0, 1500, 0, 1500, 0},
        // 3,000,000 x 1000 overflows 32 bits.
        CountCase{"ManyFramesDoNotOverflow", 0, 2999999, 0, 2000, 1500000, 2000, 0},
        // The clock wraps after 2^31 ms; the window is still 1101 ms long.
        CountCase{"AcrossTheWrap", kMax - 500, 99, 0, kMin + 600, 90, kMin + 600, 0},
        CountCase{"ShortWindowAcrossTheWrap", kMax - 500, 9, 0, kMin + 400, 0, kMax - 500, 10},
        // A reset after the wrap: base 0 and a negative clock, more than a second apart.
        CountCase{"ResetAfterTheWrap", 0, 0, 60, kMin + 5000, 0, kMin + 5000, 0},
        CountCase{"CountSaturates", 0, kMax, 0, 500, 0, 0, kMax}),
    RowName());

// The scene is global, so each test starts and ends with ResetScene to keep agents and rates from
// leaking between tests.
class AnimateSceneTest : public ::testing::Test {
   protected:
    void SetUp() override { ResetScene(); }
    void TearDown() override { ResetScene(); }
    // Inserts into the scene's own list; ResetScene clears that list, so the returned pointer is
    // used only within the test.
    Agente* Add(float frame) {
        Agente* a = CreateAgente(0, 0, 0, frame, 0, 0);
        InsertAgente(scene.agenteList, a);
        return a;
    }
};

struct FrameCase {
    const char* name;
    int32_t fps;
    float frame;
    float expected;
};

class AnimateFrameTest : public AnimateSceneTest,
                         public ::testing::WithParamInterface<FrameCase> {};

TEST_P(AnimateFrameTest, AdvancesAndStepsBack) {
    const FrameCase c = GetParam();
    Agente* a = Add(c.frame);
    scene.fps = c.fps;
    AnimateScene();
    EXPECT_FLOAT_EQ(a->frame, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rates, AnimateFrameTest,
                         ::testing::Values(FrameCase{"Sixty", 60, 3, 3.2f},
                                           // About 1.1: neither 10.9 nor 0.2 is exact in binary.
                                           FrameCase{"SixtyWraps", 60, 10.9f, 1.0999994f},
                                           FrameCase{"ReachingElevenExactly", 24, 10.5f, 1},
                                           FrameCase{"TwoFromTheTop", 2, 10.99f, 6.99f},
                                           // At 1 the advance of 12 outruns one step back of 10.
                                           FrameCase{"OneFromTheBottom", 1, 1, 3},
                                           FrameCase{"OneFromTheTop", 1, 10.5f, 2.5f},
                                           FrameCase{"OneLandingOnEleven", 1, 9, 1},
                                           FrameCase{"NoRateYet", 0, 4.5f, 4.5f}),
                         RowName());

struct AngleCase {
    const char* name;
    int32_t fps;
    float angle;
    float expected;
};

class AnimateAngleTest : public AnimateSceneTest,
                         public ::testing::WithParamInterface<AngleCase> {};

TEST_P(AnimateAngleTest, TurnsTheGoalMarker) {
    const AngleCase c = GetParam();
    scene.goalAngle = c.angle;
    scene.fps = c.fps;
    // With no agents, only goalAngle can change, so the expected value depends on the angle and
    // the rate alone.
    AnimateScene();  // no agents: only the marker turns
    EXPECT_FLOAT_EQ(scene.goalAngle, c.expected);
}

// The rows fit an advance of 230 / fps degrees, with 359 taken off once the angle is past 359. At
// 2 fps, 300 + 115 = 415 gives 56. At 230 fps, 359 + 1 = 360 gives 1, while 358 + 1 stays at 359.
INSTANTIATE_TEST_SUITE_P(Rates, AnimateAngleTest,
                         ::testing::Values(AngleCase{"StopsAt359", 230, 358, 359},
                                           AngleCase{"Past359", 230, 359, 1},
                                           AngleCase{"Two", 2, 300, 56},
                                           AngleCase{"One", 1, 200, 71},
                                           AngleCase{"NoRateYet", 0, 123.5f, 123.5f}),
                         RowName());

// Five hundred calls hold repeated wrapping, not just one step, to the ranges; the rates run from
// advances larger than the whole range down to tiny ones.
TEST_F(AnimateSceneTest, EveryFrameStaysInRangeAtEveryRate) {
    for (int32_t fps : {1, 2, 3, 7, 24, 60, 1000}) {
        for (float start = 1; start < 11; start += 0.37f) Add(start);
        scene.fps = fps;
        for (int call = 0; call < 500; ++call) {
            AnimateScene();
            for (const Agente* a = scene.agenteList->head; a != nullptr; a = a->next) {
                ASSERT_GE(a->frame, 1.0f) << "fps " << fps;
                ASSERT_LT(a->frame, 11.0f) << "fps " << fps;
            }
            ASSERT_GE(scene.goalAngle, 0.0f) << "fps " << fps;
            ASSERT_LE(scene.goalAngle, 359.0f) << "fps " << fps;
        }
        // Cleared for each rate, so each rate starts with fresh agents instead of adding to the
        // last rate's.
        ResetScene();
    }
}

// Frames far past 11 come back into range within a single call, which takes many steps back rather
// than one.
TEST_F(AnimateSceneTest, FramesFarOutOfRangeComeBackAtOne) {
    Agente* a = Add(1e6f);
    Agente* b = Add(12345.5f);
    scene.fps = 1;
    AnimateScene();
    EXPECT_GE(a->frame, 1.0f);
    EXPECT_LT(a->frame, 11.0f);
    EXPECT_FLOAT_EQ(b->frame, 7.5f);  // 12357.5 less 1235 steps of 10
}

}  // namespace
