// Planar vectors: the heap operations, their values, the polar form and missing vectors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/support/row_name.h"
#include "world/vec2.h"

namespace {

TEST(Vec2Test, DiffLengthAndNormalizeOfTheThreeFourFiveTriangle) {
    Vec2* a = MakeVec2(1, 2);
    Vec2* b = MakeVec2(4, 6);
    // DiffVec2 returns a new vector holding second minus first: (4-1, 6-2) = (3, 4), whose length
    // is 5.
    Vec2* d = DiffVec2(a, b);
    EXPECT_EQ(d->x, 3.0f);
    EXPECT_EQ(d->y, 4.0f);
    EXPECT_EQ(LengthVec2(d), 5.0f);
    NormalizeVec2(d);
    // 3/5 and 4/5 are compared exactly with the float literals, so NormalizeVec2 must round the
    // same way single precision does.
    EXPECT_EQ(d->x, 0.6f);
    EXPECT_EQ(d->y, 0.8f);
    // The arguments are left as they were.
    EXPECT_EQ(a->x, 1.0f);
    EXPECT_EQ(b->y, 6.0f);
    FreeVec2(a);
    FreeVec2(b);
    FreeVec2(d);
}

TEST(Vec2Test, DiffPointsFromTheFirstToTheSecond) {
    Vec2* a = MakeVec2(-0.25f, 1.5f);
    Vec2* b = MakeVec2(0.75f, -2.0f);
    // ab is b - a = (0.75+0.25, -2-1.5) = (1, -3.5); swapping the arguments must give its exact
    // negation.
    Vec2* ab = DiffVec2(a, b);
    Vec2* ba = DiffVec2(b, a);
    EXPECT_EQ(ab->x, 1.0f);
    EXPECT_EQ(ab->y, -3.5f);
    EXPECT_EQ(ba->x, -ab->x);
    EXPECT_EQ(ba->y, -ab->y);
    FreeVec2(a);
    FreeVec2(b);
    FreeVec2(ab);
    FreeVec2(ba);
}

TEST(Vec2Test, AddMakesANewVectorAndScaleChangesItsArgument) {
    Vec2* a = MakeVec2(1.5f, -2);
    Vec2* b = MakeVec2(0.25f, 3);
    Vec2* sum = AddVec2(a, b);
    EXPECT_EQ(sum->x, 1.75f);
    EXPECT_EQ(sum->y, 1.0f);
    // ScaleVec2 works in place and returns its own argument, so the pointer it returns equals sum
    // and (1.75, 1) becomes (-3.5, -2).
    EXPECT_EQ(ScaleVec2(sum, -2), sum);
    EXPECT_EQ(sum->x, -3.5f);
    EXPECT_EQ(sum->y, -2.0f);
    ScaleVec2(a, 0);
    EXPECT_EQ(LengthVec2(a), 0.0f);
    FreeVec2(a);
    FreeVec2(b);
    FreeVec2(sum);
}

TEST(Vec2Test, NormalizingAZeroVectorLeavesItZero) {
    Vec2* v = MakeVec2(0, 0);
    NormalizeVec2(v);
    EXPECT_EQ(v->x, 0.0f);
    EXPECT_EQ(v->y, 0.0f);
    // EXPECT_EQ would also accept -0.0, since -0 == 0; signbit requires a positive zero.
    EXPECT_FALSE(std::signbit(v->x));
    FreeVec2(v);
}

TEST(Vec2Test, ArithmeticStaysInSinglePrecision) {
    // 1 + 2^-30 is 1 in single precision; in double it would survive the subtraction.
    Vec2* a = MakeVec2(1, 0);
    Vec2* tiny = MakeVec2(std::ldexp(1.0f, -30), 0);
    Vec2* sum = AddVec2(a, tiny);
    Vec2* back = DiffVec2(a, sum);
    // The result is 0 only if the sum was rounded to exactly 1.
    EXPECT_EQ(back->x, 0.0f);
    FreeVec2(a);
    FreeVec2(tiny);
    FreeVec2(sum);
    FreeVec2(back);
}

struct PolarCase {
    const char* name;
    float x, y;
    // Vec2ToPolar stores the angle in x and the length in y.
    float angle, length;  // degrees, world units
};

class Vec2ToPolarTest : public ::testing::TestWithParam<PolarCase> {};

TEST_P(Vec2ToPolarTest, GivesAngleAndLength) {
    const PolarCase c = GetParam();
    Vec2* v = MakeVec2(c.x, c.y);
    Vec2* polar = Vec2ToPolar(v);
    // EXPECT_FLOAT_EQ allows a few units in the last place, enough for values like 53.1301 for (3,
    // 4) and 1.4142135 for the square root of 2.
    EXPECT_FLOAT_EQ(polar->x, c.angle);
    EXPECT_FLOAT_EQ(polar->y, c.length);
    EXPECT_EQ(v->x, c.x);  // the argument is left as it was
    FreeVec2(v);
    FreeVec2(polar);
}

// The rows cover both axes and every quadrant. Angles run from -180 to 180 and are negative below
// the x axis; the zero vector gives angle 0 and length 0.
INSTANTIATE_TEST_SUITE_P(Directions, Vec2ToPolarTest,
                         ::testing::Values(PolarCase{"AlongX", 1, 0, 0, 1},
                                           PolarCase{"AlongY", 0, 1, 90, 1},
                                           PolarCase{"AlongMinusY", 0, -2, -90, 2},
                                           PolarCase{"UpLeft", -1, 1, 135, 1.4142135f},
                                           PolarCase{"ThreeFour", 3, 4, 53.1301f, 5},
                                           PolarCase{"DownLeft", -1, -1, -135, 1.4142135f},
                                           // Where the half-angle form has no value:
                                           PolarCase{"AlongMinusX", -0.5f, 0, 180, 0.5f},
                                           PolarCase{"Zero", 0, 0, 0, 0},
                                           // Just off -x the form itself gives +-180.
                                           PolarCase{"JustAboveMinusX", -1, 1e-10f, 180, 1},
                                           PolarCase{"JustBelowMinusX", -1, -1e-10f, -180, 1}),
                         RowName());

// Each point goes to polar form and back, within 1e-6. The list includes (-2, 0) on the -x axis,
// where the angle is 180.
TEST(Vec2Test, PolarToVec2InvertsVec2ToPolar) {
    const Vec2 points[] = {{1, 0}, {0, 1}, {-1, 1}, {3, 4}, {0.25f, -0.5f}, {-2, 0}};
    for (const Vec2& point : points) {
        Vec2* v = MakeVec2(point.x, point.y);
        Vec2* polar = Vec2ToPolar(v);
        Vec2* back = PolarToVec2(polar);
        // The streamed point names which entry of the loop failed.
        EXPECT_NEAR(back->x, point.x, 1e-6) << point.x << ", " << point.y;
        EXPECT_NEAR(back->y, point.y, 1e-6) << point.x << ", " << point.y;
        FreeVec2(v);
        FreeVec2(polar);
        FreeVec2(back);
    }
}

// A null argument gives nullptr from each function that returns a vector and NaN from LengthVec2.
// NormalizeVec2 and FreeVec2 must simply return.
TEST(Vec2Test, MissingVectorsGiveNoResult) {
    Vec2* v = MakeVec2(1, 1);
    EXPECT_EQ(DiffVec2(nullptr, v), nullptr);
    EXPECT_EQ(DiffVec2(v, nullptr), nullptr);
    EXPECT_EQ(AddVec2(nullptr, v), nullptr);
    EXPECT_EQ(AddVec2(v, nullptr), nullptr);
    EXPECT_EQ(ScaleVec2(nullptr, 2), nullptr);
    EXPECT_TRUE(std::isnan(LengthVec2(nullptr)));
    EXPECT_EQ(Vec2ToPolar(nullptr), nullptr);
    EXPECT_EQ(PolarToVec2(nullptr), nullptr);
    NormalizeVec2(nullptr);
    FreeVec2(nullptr);
    FreeVec2(v);
}

}  // namespace
