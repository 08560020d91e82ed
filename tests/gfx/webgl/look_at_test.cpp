// The browser build's camera matrix: the look-at it multiplies in itself, since the browser's
// gluLookAt does nothing. The first-frame comparison in web/tests/ checks it on real pixels.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "gfx/webgl/look_at.h"
#include "tests/support/row_name.h"

namespace {

struct Point {
    double x, y, z;
};

// Column-major matrix times the point (x, y, z, 1).
Point Transform(const std::array<float, 16>& m, Point p) {
    return Point{m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                 m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                 m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

TEST(LookAtTest, CorvaneCameraMovesTheSceneFiveUnitsAwayUnturned) {
    const std::array<float, 16> m = LookAtMatrix(Vec3d{0, 0, 5}, Vec3d{0, 0, -1}, Vec3d{0, 1, 0});
    const std::array<float, 16> expected = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
    EXPECT_EQ(m, expected);
}

struct LookAtCase {
    const char* name;
    Vec3d eye, centre, up;
};

class LookAtPropertyTest : public ::testing::TestWithParam<LookAtCase> {};

// The eye goes to the origin, the centre onto the negative z axis at its distance, and the up
// direction into the upper half of the y-z plane; lengths are kept.
TEST_P(LookAtPropertyTest, PutsTheEyeAtTheOriginLookingDownMinusZWithUpAboveIt) {
    const LookAtCase c = GetParam();
    const std::array<float, 16> m = LookAtMatrix(c.eye, c.centre, c.up);
    constexpr double kTolerance = 1e-5;
    const Point eye = Transform(m, Point{c.eye.x, c.eye.y, c.eye.z});
    EXPECT_NEAR(eye.x, 0, kTolerance);
    EXPECT_NEAR(eye.y, 0, kTolerance);
    EXPECT_NEAR(eye.z, 0, kTolerance);

    const Vec3d toCentre{c.centre.x - c.eye.x, c.centre.y - c.eye.y, c.centre.z - c.eye.z};
    const Point centre = Transform(m, Point{c.centre.x, c.centre.y, c.centre.z});
    EXPECT_NEAR(centre.x, 0, kTolerance);
    EXPECT_NEAR(centre.y, 0, kTolerance);
    EXPECT_NEAR(centre.z, -std::sqrt(Dot(toCentre, toCentre)), kTolerance);

    const Point above = Transform(m, Point{c.eye.x + c.up.x, c.eye.y + c.up.y, c.eye.z + c.up.z});
    EXPECT_NEAR(above.x, 0, kTolerance);
    EXPECT_GT(above.y, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, LookAtPropertyTest,
    ::testing::Values(LookAtCase{"Corvane", {0, 0, 5}, {0, 0, -1}, {0, 1, 0}},
                      LookAtCase{"Oblique", {1, 2, 3}, {0, 0, 0}, {0, 1, 0}},
                      LookAtCase{"FromBelowTilted", {-2, -4, 1}, {3, 1, -2}, {0.2, 0.3, 1}},
                      LookAtCase{"LongUpVector", {0, 0, 5}, {0, 0, 0}, {0, 10, 0}}),
    RowName());

}  // namespace
