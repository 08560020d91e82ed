// The field's factors: the products that stand in for pow give the same floats as pow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

#include "sim/field.h"
#include "tests/support/row_name.h"

namespace {

float FromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

uint32_t BitsOf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

double NextDouble(double q, int steps) {
    for (int i = 0; i < steps; ++i) q = std::nextafter(q, std::numeric_limits<double>::infinity());
    for (int i = 0; i > steps; --i) q = std::nextafter(q, -std::numeric_limits<double>::infinity());
    return q;
}

TEST(FieldFactorTest, EqualsPowOverEveryThirtySeventhFloatFromAMillionthToTenThousand) {
    bool productsDifferFromPow = false;  // in double: else this test could not fail
    for (uint32_t bits = BitsOf(1e-6f); bits < BitsOf(1e4f); bits += 37) {
        const float d = FromBits(bits);
        const double agentPow = kAgentGain / std::pow(d, kAgentExponent);
        const double edgePow = kEdgeGain / std::pow(d, kEdgeExponent);
        ASSERT_EQ(BitsOf(AgentFactor(d)), BitsOf(static_cast<float>(agentPow))) << d;
        ASSERT_EQ(BitsOf(EdgeFactor(d)), BitsOf(static_cast<float>(edgePow))) << d;
        productsDifferFromPow |= kEdgeGain / (FourthPower(d) * d) != edgePow;
    }
    EXPECT_TRUE(productsDifferFromPow);
}

int64_t UnitsInTheLastPlaceApart(double a, double b) {
    int64_t bitsA;
    int64_t bitsB;
    std::memcpy(&bitsA, &a, sizeof bitsA);
    std::memcpy(&bitsB, &b, sizeof bitsB);
    return bitsA > bitsB ? bitsA - bitsB : bitsB - bitsA;
}

TEST(RefinedQuotientTest, StaysWithinItsDriftOfTheQuotientOverEveryThirtyFirstFloat) {
    int64_t widest = 0;
    // Up to where the quotient leaves the normal floats, from the smallest normal distance.
    const uint32_t smallestNormal = BitsOf(std::numeric_limits<float>::min());
    for (uint32_t bits = smallestNormal; bits < BitsOf(1e7f); bits += 31) {
        const float d = FromBits(bits);
        const int64_t apart =
            UnitsInTheLastPlaceApart(RefinedAgentQuotient(d, 1.0f / d), AgentQuotient(d));
        ASSERT_LE(apart, static_cast<int64_t>(kRefinedQuotientDrift)) << d;
        if (apart > widest) widest = apart;
    }
    EXPECT_GT(widest, 2);  // the refinement is not exact: else this test could not fail
}

TEST(RefinedQuotientTest, NeedsPowWhereverTheQuotientIsNearAnEdgeOrTheFloatsDiffer) {
    for (uint32_t bits = BitsOf(1e-6f); bits < BitsOf(1e4f); bits += 37) {
        const float d = FromBits(bits);
        const double refined = RefinedAgentQuotient(d, 1.0f / d);
        if (RefinedQuotientNeedsPow(refined)) continue;
        ASSERT_FALSE(NearFloatRoundingEdge(AgentQuotient(d))) << d;
        ASSERT_EQ(BitsOf(static_cast<float>(refined)), BitsOf(AgentFactor(d))) << d;
    }
    const float edges[] = {0, std::numeric_limits<float>::denorm_min(), 1e30f,
                           std::numeric_limits<float>::infinity()};
    // There the refined quotient is flagged, or infinite (the reciprocal of the smallest
    // distances overflows) as the factor is.
    for (float d : edges) {
        const double refined = RefinedAgentQuotient(d, 1.0f / d);
        if (RefinedQuotientNeedsPow(refined)) continue;
        EXPECT_TRUE(std::isinf(refined)) << d;
        EXPECT_EQ(BitsOf(static_cast<float>(refined)), BitsOf(AgentFactor(d))) << d;
    }
    EXPECT_TRUE(RefinedQuotientNeedsPow(std::nan("")));
}

// The agents' batches flag a lane by its distance instead of the exponent key: every distance
// short of the farthest they let through must give a quotient the exponent test passes.
TEST(RefinedQuotientTest, StaysAboveTheNormalFloatsShortOfTheFarthestDistance) {
    for (uint32_t bits = BitsOf(1.0f); bits < BitsOf(kFarthestRefinedDistance); bits += 1009) {
        const float d = FromBits(bits);
        ASSERT_GE(RefinedAgentQuotient(d, 1.0f / d), 2 * kSmallestNormalFloat) << d;
    }
    const float nearest = std::nextafter(kFarthestRefinedDistance, 0.0f);
    EXPECT_GE(RefinedAgentQuotient(nearest, 1.0f / nearest), 2 * kSmallestNormalFloat);
    // Far enough, the quotient does leave the normal floats: the bound is not idle.
    const float farAway = 1e8f;
    EXPECT_LT(RefinedAgentQuotient(farAway, 1.0f / farAway), 2 * kSmallestNormalFloat);
}

TEST(RefinedQuotientTest, DistanceKeysOrderAsTheDistancesDo) {
    const float distances[] = {0.0f,
                               std::numeric_limits<float>::denorm_min(),
                               1e-30f,
                               0.5f,
                               1.0f,
                               1.5f,
                               1e4f,
                               std::nextafter(kFarthestRefinedDistance, 0.0f),
                               kFarthestRefinedDistance,
                               1e30f,
                               std::numeric_limits<float>::infinity()};
    for (size_t i = 1; i < std::size(distances); ++i) {
        EXPECT_LT(DistanceKey(distances[i - 1]), DistanceKey(distances[i])) << distances[i];
    }
    EXPECT_GT(DistanceKey(std::nanf("")), DistanceKey(kFarthestRefinedDistance));
}

double DoubleFromBits(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

bool KeysFlag(double q) {
    return MidpointKey(q) < kMidpointKeyLimit || ExponentKey(q) < kExponentKeyLimit;
}

// The batches' two keys must flag every finite quotient either exact test flags, at every offset
// from a float midpoint and in every binade from the subnormal floats up.
TEST(RefinedQuotientTest, BatchKeysFlagWhateverTheExactTestFlags) {
    constexpr uint64_t kMidpoint = uint64_t{1} << 28;
    const int64_t offsets[] = {-600, -513, -512, -511, -321, -320, -319, -64, -1, 0,
                               1,    63,   319,  320,  321,  511,  512,  513, 600};
    int flagged = 0;
    for (uint64_t exponent = 1023 - 160; exponent <= 1023 + 100; ++exponent) {
        for (uint64_t mantissaTop : {uint64_t{0}, uint64_t{0x5A5A5}, uint64_t{0x7FFFFF}}) {
            const uint64_t base = (exponent << 52) | (mantissaTop << 29);
            for (int64_t offset : offsets) {
                const double q = DoubleFromBits(base + kMidpoint + offset);
                if (!RefinedQuotientNeedsPow(q) && !NearFloatRoundingEdge(q)) continue;
                ++flagged;
                ASSERT_TRUE(KeysFlag(q)) << q << " at " << offset;
            }
        }
    }
    EXPECT_GT(flagged, 1000);
    EXPECT_TRUE(KeysFlag(0.0));
    EXPECT_FALSE(KeysFlag(1.0));  // a float: as far from a midpoint as a double gets
    EXPECT_FALSE(KeysFlag(DoubleFromBits((uint64_t{1023} << 52) + kMidpoint + 4096)));
}

// The midpoint key's own window, from 512 units in the last place below a float midpoint to 511
// above it: the keys above flag whatever the exact tests flag, and this holds the window itself
// to what sim/field.h says of it, at both of its edges, in binades far apart.
struct MidpointKeyRow {
    const char* name;
    int64_t offset;  // double units in the last place from a float midpoint
    bool flagged;
};
const MidpointKeyRow kMidpointKeyRows[] = {
    {"JustBelowTheWindow", -513, false}, {"LowestInTheWindow", -512, true},
    {"AtTheMidpoint", 0, true},          {"HighestInTheWindow", 511, true},
    {"JustAboveTheWindow", 512, false},
};

class MidpointKeyTest : public ::testing::TestWithParam<MidpointKeyRow> {};

TEST_P(MidpointKeyTest, FlagsTheQuotientsOfItsWindow) {
    constexpr uint64_t kMidpoint = uint64_t{1} << 28;
    const MidpointKeyRow row = GetParam();
    for (uint64_t exponent : {uint64_t{1023 - 120}, uint64_t{1023}, uint64_t{1023 + 90}}) {
        for (uint64_t mantissaTop : {uint64_t{0}, uint64_t{0x5A5A5}, uint64_t{0x7FFFFF}}) {
            const uint64_t base = (exponent << 52) | (mantissaTop << 29);
            const double q = DoubleFromBits(base + kMidpoint + static_cast<uint64_t>(row.offset));
            EXPECT_EQ(MidpointKey(q) < kMidpointKeyLimit, row.flagged) << q;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Edges, MidpointKeyTest, ::testing::ValuesIn(kMidpointKeyRows), RowName());

TEST(FieldFactorTest, EqualsPowAtTheEndsOfTheRange) {
    const float distances[] = {0,
                               std::numeric_limits<float>::denorm_min(),
                               1e-30f,
                               1e-12f,
                               5.9e-12f,
                               std::numeric_limits<float>::min(),
                               1e7f,
                               1e30f,
                               std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::infinity()};
    for (float d : distances) {
        EXPECT_EQ(BitsOf(AgentFactor(d)), BitsOf(static_cast<float>(kAgentGain / std::pow(d, 4.0))))
            << d;
        EXPECT_EQ(BitsOf(EdgeFactor(d)), BitsOf(static_cast<float>(kEdgeGain / std::pow(d, 5.0))))
            << d;
    }
    EXPECT_TRUE(std::isnan(AgentFactor(std::nanf(""))));
}

TEST(FieldFactorTest, GoalFactorIsTheGainTimesTheDistanceToTheOneAndAHalf) {
    EXPECT_EQ(GoalFactor(0), 0.0f);
    EXPECT_EQ(GoalFactor(1), 0.01f);
    EXPECT_EQ(GoalFactor(4), 0.08f);
    EXPECT_NEAR(GoalFactor(0.5f), 0.00354, 1e-5);
}

TEST(NearFloatRoundingEdgeTest, FlagsQuotientsWhoseLastBitsCouldDecideTheFloat) {
    const float f = 0.004f;
    const double midpoint = (static_cast<double>(f) + std::nextafter(f, 1.0f)) / 2;
    for (int steps : {-64, -3, -1, 0, 1, 3, 64}) {
        EXPECT_TRUE(NearFloatRoundingEdge(NextDouble(midpoint, steps))) << steps;
    }
    for (int steps : {-66, 66}) EXPECT_FALSE(NearFloatRoundingEdge(NextDouble(midpoint, steps)));
    EXPECT_FALSE(NearFloatRoundingEdge(f));
    EXPECT_FALSE(NearFloatRoundingEdge(std::numeric_limits<double>::infinity()));
    // Below the normal floats rounding drops more bits; pow decides there.
    EXPECT_TRUE(NearFloatRoundingEdge(1e-39));
    EXPECT_TRUE(NearFloatRoundingEdge(0));
    EXPECT_TRUE(NearFloatRoundingEdge(std::nan("")));
}

}  // namespace
