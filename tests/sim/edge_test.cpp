// The nearest edge of an obstacle: bounds, the four scans with their ties, and the searches
// that would never end.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "sim/edge.h"
#include "tests/support/row_name.h"

namespace {

struct SpanCase {
    float a, b, c;
    float max, min;
};

TEST(SpanTest, BoundsOfThreeCornerCoordinates) {
    const SpanCase cases[] = {
        {1, 3, 9, 3, 1},   // a and b differ: c is not looked at
        {3, 1, -9, 3, 1},  //
        {2, 2, 5, 5, 2},   // a equals b: c decides
        {5, 5, 2, 5, 2},   //
        {-1, -1, -1, -1, -1},
    };
    for (const SpanCase& c : cases) {
        EXPECT_EQ(SpanMax(c.a, c.b, c.c), c.max) << c.a << " " << c.b << " " << c.c;
        EXPECT_EQ(SpanMin(c.a, c.b, c.c), c.min) << c.a << " " << c.b << " " << c.c;
    }
}

// An obstacle as two clicks make it: corners P, (Q.x, P.y), Q, (P.x, Q.y).
Obstaculo Clicked(float px, float py, float qx, float qy) {
    return Obstaculo{px, py, qx, py, qx, qy, px, qy, nullptr, nullptr};
}

struct EdgeCase {
    const char* name;
    Obstaculo obstaculo;
    Vec2 point;
    EdgeSpan expected;
};

class NearestEdgeTest : public ::testing::TestWithParam<EdgeCase> {};

void ExpectEdge(const EdgeSpan& got, const EdgeSpan& expected) {
    EXPECT_EQ(got.axis, expected.axis);
    EXPECT_EQ(got.lo, expected.lo);
    EXPECT_EQ(got.hi, expected.hi);
    EXPECT_EQ(got.fixed, expected.fixed);
}

TEST_P(NearestEdgeTest, FindsTheEdgeOfTheNearestSample) {
    const EdgeCase c = GetParam();
    ExpectEdge(FindNearestEdge(c.point, c.obstaculo), c.expected);
}

const Obstaculo kUnit = Clicked(0, 1, 1, 0);  // x and y from 0 to 1
const EdgeSpan kTop{0, 1, 1, kAxisX};
const EdgeSpan kRight{0, 1, 1, kAxisY};
const EdgeSpan kBottom{0, 1, 0, kAxisX};
const EdgeSpan kLeft{0, 1, 0, kAxisY};

INSTANTIATE_TEST_SUITE_P(
    Points, NearestEdgeTest,
    ::testing::Values(
        EdgeCase{"AboveTheTop", kUnit, {0.5f, 1.5f}, kTop},
        EdgeCase{"RightOfTheRight", kUnit, {1.5f, 0.5f}, kRight},
        EdgeCase{"BelowTheBottom", kUnit, {0.5f, -0.5f}, kBottom},
        EdgeCase{"LeftOfTheLeft", kUnit, {-0.5f, 0.5f}, kLeft},
        // Beyond a corner the scan that starts on it wins: the others reach it later or never.
        EdgeCase{"BeyondTopLeft", kUnit, {-0.3f, 1.4f}, kTop},
        EdgeCase{"BeyondTopRight", kUnit, {1.3f, 1.4f}, kRight},
        EdgeCase{"BeyondBottomRight", kUnit, {1.3f, -0.4f}, kBottom},
        EdgeCase{"BeyondBottomLeft", kUnit, {-0.3f, -0.4f}, kLeft},
        // Width 0.1: the top scan's second sample lands exactly on the top-right corner, before
        // the right scan starts there, and wins the tie.
        EdgeCase{"TopScanLandsOnTheCorner",
                 Clicked(0, 1, 0.1f, 0),
                 {0.4f, 1.4f},
                 EdgeSpan{0, 0.1f, 1, kAxisX}},
        EdgeCase{"InsideNearTheTop", kUnit, {0.5f, 0.85f}, kTop},
        EdgeCase{"InsideNearTheLeft", kUnit, {0.1f, 0.5f}, kLeft},
        // Zero width: the top scan has one sample, and the edge has lo equal to hi.
        EdgeCase{"ZeroWidthFromAbove",
                 Clicked(0.5f, 0, 0.5f, 1),
                 {0.5f, 1.5f},
                 EdgeSpan{0.5f, 0.5f, 1, kAxisX}},
        EdgeCase{"ZeroWidthFromTheSide",
                 Clicked(0.5f, 0, 0.5f, 1),
                 {1.5f, 0.5f},
                 EdgeSpan{0, 1, 0.5f, kAxisY}},
        // Far from the origin, yet where a step of 0.1 still moves the running coordinate.
        EdgeCase{"FarButWalkable",
                 Clicked(100000, 1, 100001, 0),
                 {100000.5f, 2},
                 EdgeSpan{100000, 100001, 1, kAxisX}}),
    RowName());

TEST(NearestEdgeTest, TheOrderOfTheClicksDoesNotMatter) {
    const Obstaculo orders[] = {Clicked(0, 0, 1, 1), Clicked(1, 1, 0, 0), Clicked(0, 1, 1, 0),
                                Clicked(1, 0, 0, 1)};
    const Vec2 points[] = {{0.5f, 1.5f}, {1.5f, 0.5f},   {0.5f, -0.5f}, {-0.5f, 0.5f},
                           {1.3f, 1.4f}, {-0.3f, -0.4f}, {0.2f, 0.45f}};
    for (const Vec2& point : points) {
        const EdgeSpan first = FindNearestEdge(point, orders[0]);
        for (const Obstaculo& o : orders) ExpectEdge(FindNearestEdge(point, o), first);
    }
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class EdgeWithoutSpanTest : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeWithoutSpanTest, EndsWithAnEdgeThatPushesNothing) {
    const EdgeCase c = GetParam();
    const EdgeSpan edge = FindNearestEdge(c.point, c.obstaculo);
    EXPECT_EQ(edge.lo, edge.hi);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EdgeWithoutSpanTest,
    ::testing::Values(
        // Beyond 2^21 a step of 0.1 leaves a float as it was: the scan would never end.
        EdgeCase{"WhereTheStepVanishes", Clicked(3e6f, 1, 3e6f + 2, 0), {3e6f, 2}, {}},
        EdgeCase{"NegativeWhereTheStepVanishes", Clicked(-1e30f, 1, 0, 0), {0, 2}, {}},
        EdgeCase{"InfiniteCorner", Clicked(-kInf, 1, 0, 0), {0, 2}, {}},
        EdgeCase{"PointFartherThanAnyScene", kUnit, {2e6f, 0}, {}},
        EdgeCase{"PointNotANumber", kUnit, {kNaN, 0.5f}, {}},
        EdgeCase{"CornerNotANumber", Clicked(kNaN, 1, 1, 0), {0.5f, 2}, {}}),
    RowName());

TEST(NearestEdgeTest, TheHeapFormMakesARecordWithTheSameEdge) {
    Vec2* point = MakeVec2(1.3f, 1.4f);
    EdgeSpan* edge = NearestEdge(point, &kUnit);
    ASSERT_NE(edge, nullptr);
    ExpectEdge(*edge, kRight);
    FreeEdgeSpan(edge);
    EXPECT_EQ(NearestEdge(nullptr, &kUnit), nullptr);
    EXPECT_EQ(NearestEdge(point, nullptr), nullptr);
    FreeVec2(point);
}

}  // namespace
