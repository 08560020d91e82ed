// The reshape rules: which sizes snap back, and the aspect ratio of the projection.
#include "app/reshape.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/row_name.h"

namespace {

// Checks ShouldSnapToSquare and ProjectionAspect against a table of window sizes, each row giving
// the expected snap decision and expected aspect, which is width over height (800/500 = 1.6,
// 500/640 = 0.78125) and 1.0 whenever height is 0.
struct ReshapeCase {
    const char* name;
    int width, height;
    bool snaps;
    float aspect;
};

class ReshapeTest : public ::testing::TestWithParam<ReshapeCase> {};

TEST_P(ReshapeTest, SnapsOnlyWhenBothSidesChangeAndNeverDividesByZero) {
    const ReshapeCase c = GetParam();
    EXPECT_EQ(ShouldSnapToSquare(c.width, c.height), c.snaps);
    const float aspect = ProjectionAspect(c.width, c.height);
    // Asserted apart from the value so that a zero-height row producing infinity or NaN is
    // reported as such.
    EXPECT_TRUE(std::isfinite(aspect));
    EXPECT_FLOAT_EQ(aspect, c.aspect);
}

// A row snaps exactly when neither side is 640: 800x500, 300x0 and 0x0 do, while 640x500 and 640x0
// do not.
INSTANTIATE_TEST_SUITE_P(Sizes, ReshapeTest,
                         ::testing::Values(ReshapeCase{"Square", 640, 640, false, 1.0f},
                                           ReshapeCase{"BothSidesChanged", 800, 500, true, 1.6f},
                                           ReshapeCase{"HeightChanged", 640, 500, false, 1.28f},
                                           ReshapeCase{"WidthChanged", 500, 640, false, 0.78125f},
                                           ReshapeCase{"Minimised", 300, 0, true, 1.0f},
                                           ReshapeCase{"NoHeight", 640, 0, false, 1.0f},
                                           ReshapeCase{"NoArea", 0, 0, true, 1.0f}),
                         RowName());

}  // namespace
