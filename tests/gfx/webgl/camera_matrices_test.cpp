// The page's camera matrices, the perspective and the look-at, which its drawer multiplies in
// itself, held to what GL's utility library documents for gluPerspective and gluLookAt. The
// first-frame comparison in tests/page/ checks them on real pixels.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "gfx/webgl/camera_matrices.h"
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

// Column-major matrix times the point (x, y, z, 1), divided by the w it gives: where the point
// lands in the cube from -1 to 1.
Point Projected(const std::array<double, 16>& m, Point p) {
    const double w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    return Point{(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12]) / w,
                 (m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13]) / w,
                 (m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]) / w};
}

// gluPerspective's matrix: f = cot(fovy / 2) over the aspect and f on the diagonal, then
// (far + near) / (near - far) and 2 far near / (near - far) for depth, and -1 that makes w the
// distance in front of the eye. For Corvane's camera, cot 22.5° = 1 + √2.
TEST(PerspectiveTest, CorvaneCameraIsGluPerspectivesMatrix) {
    const std::array<double, 16> m = PerspectiveMatrix(45, 1, 1, 1000);
    const double f = 1 + std::sqrt(2.0);
    const std::array<double, 16> expected = {
        f, 0, 0, 0, 0, f, 0, 0, 0, 0, -1001.0 / 999, -1, 0, 0, -2000.0 / 999, 0};
    for (size_t i = 0; i < m.size(); ++i) EXPECT_NEAR(m[i], expected[i], 1e-12) << i;
}

struct FrustumCase {
    const char* name;
    double fovYDegrees, aspect, zNear, zFar;
};

class PerspectiveFrustumTest : public ::testing::TestWithParam<FrustumCase> {};

// The frustum's corners land on the cube's: its top right on the near plane at (1, 1, -1), its
// bottom left on the far plane at (-1, -1, 1); a point straight ahead between them stays on the
// axis.
TEST_P(PerspectiveFrustumTest, TakesTheFrustumOntoTheCube) {
    const FrustumCase c = GetParam();
    const std::array<double, 16> m = PerspectiveMatrix(c.fovYDegrees, c.aspect, c.zNear, c.zFar);
    const double slope = std::tan(c.fovYDegrees / 2 * kRadiansPerDegree);  // half height / distance
    constexpr double kTolerance = 1e-9;
    const auto expectAt = [&](Point seen, Point cube) {
        const Point p = Projected(m, seen);
        EXPECT_NEAR(p.x, cube.x, kTolerance);
        EXPECT_NEAR(p.y, cube.y, kTolerance);
        EXPECT_NEAR(p.z, cube.z, kTolerance);
    };
    const double nearHalf = c.zNear * slope, farHalf = c.zFar * slope;
    expectAt(Point{c.aspect * nearHalf, nearHalf, -c.zNear}, Point{1, 1, -1});
    expectAt(Point{-c.aspect * farHalf, -farHalf, -c.zFar}, Point{-1, -1, 1});
    const Point ahead = Projected(m, Point{0, 0, -(c.zNear + c.zFar) / 2});
    EXPECT_NEAR(ahead.x, 0, kTolerance);
    EXPECT_NEAR(ahead.y, 0, kTolerance);
    EXPECT_GT(ahead.z, -1);
    EXPECT_LT(ahead.z, 1);
}

INSTANTIATE_TEST_SUITE_P(Frustums, PerspectiveFrustumTest,
                         ::testing::Values(FrustumCase{"Corvane", 45, 1, 1, 1000},
                                           FrustumCase{"WideWindow", 45, 16.0 / 9, 1, 1000},
                                           FrustumCase{"TallNarrowView", 20, 0.5, 0.1, 10},
                                           FrustumCase{"WideAngle", 120, 1.25, 2, 50}),
                         RowName());

}  // namespace
