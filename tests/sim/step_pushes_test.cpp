// The batches of pushes at the edges of their batches, at every width this processor runs,
// against the definition added term by term: ranges that start inside a batch or end on a batch's
// edge, lanes whose factor takes the exact path in either half of a batch or just past the wanted
// ones, and edges with more samples than a batch holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sim/field.h"
#include "sim/push_definition.h"
#include "sim/pushes.h"
#include "tests/sim/random_scene.h"
#include "tests/sim/sim_scene.h"
#include "tests/sim/widths.h"
#include "tests/support/row_name.h"

namespace {

// World units: an agent this far from another along x has a factor whose quotient lies next to a
// float rounding edge, so its lane must take the exact path.
constexpr float kRoundingEdgeDistance = 0x1.4307f6p-1f;
constexpr size_t kNone = SIZE_MAX;
constexpr size_t kCrowdSize = 300;
const Vec2 kStart{0.25f, -0.5f};  // the sum the pushes are added to

// Positions in list order, followed by the spare slots the batches read.
struct PositionArrays {
    std::vector<float> x, y;
    Vec2 At(size_t i) const { return Vec2{x[i], y[i]}; }
};

PositionArrays RandomPositions(uint32_t seed) {
    SceneRandom random(seed);
    PositionArrays positions;
    for (size_t i = 0; i < kCrowdSize; ++i) {
        const float x = random.Uniform(-2, 2);
        const float y = random.Uniform(-2, 2);
        positions.x.push_back(x);
        positions.y.push_back(y);
    }
    positions.x.resize(kCrowdSize + kSpareSlots, kSpareSlotCoordinate);
    positions.y.resize(kCrowdSize + kSpareSlots, kSpareSlotCoordinate);
    return positions;
}

// Puts position `index` (unless kNone) at the rounding-edge distance from `other`, along x.
void PlantAtRoundingEdge(PositionArrays* positions, size_t index, Vec2 other) {
    if (index == kNone) return;
    positions->x[index] = other.x + kRoundingEdgeDistance;
    positions->y[index] = other.y;
    ASSERT_TRUE(
        NearFloatRoundingEdge(AgentQuotient(Vec2Length(Vec2Diff(positions->At(index), other)))));
}

// Puts position `index` (unless kNone) at the distance from `other`, along x, from which a batch
// no longer trusts its fast factors.
void PlantFarAway(PositionArrays* positions, size_t index, Vec2 other) {
    if (index == kNone) return;
    positions->x[index] = other.x + kFarthestRefinedDistance;
    positions->y[index] = other.y;
}

bool SameVec(Vec2 a, Vec2 b) { return SameBits(a.x, b.x) && SameBits(a.y, b.y); }

// The lanes that take the exact path in a run of batches of `width` lanes from `first`: every
// wanted lane of a batch that computes a planted or far lane, wanted or not.
size_t ExactLanesOf(size_t first, size_t end, size_t width, size_t planted, size_t far = kNone) {
    const auto inBatch = [width](size_t lane, size_t start) {
        return lane != kNone && lane >= start && lane < start + width;
    };
    size_t lanes = 0;
    for (size_t start = first; start < end; start += width) {
        const size_t wanted = end - start < width ? end - start : width;
        if (inBatch(planted, start) || inBatch(far, start)) lanes += wanted;
    }
    return lanes;
}

// A sum that starts at 0 keeps every bit of the one push added to it, which a sum of many pushes
// would round away.
class OnePushTest : public ::testing::TestWithParam<Batches> {
   protected:
    void SetUp() override {
        if (!GetParam().runsHere()) GTEST_SKIP() << LacksWidth(GetParam());
    }
    const PositionArrays positions_ = RandomPositions(33);
    const Vec2 origin_{0, 0};
    size_t exactLanes_ = 0;
};

// Each lane's push on its own agent.
TEST_P(OnePushTest, PushesOnAgentsKeepEveryBit) {
    std::vector<float> sumX(kMostLanes, 0.0f);
    std::vector<float> sumY(kMostLanes, 0.0f);
    GetParam().addPushesOnAgents(origin_, positions_.x.data(), positions_.y.data(), kMostLanes,
                                 sumX.data(), sumY.data(), &exactLanes_);
    for (size_t k = 0; k < kMostLanes; ++k) {
        EXPECT_TRUE(SameVec(Vec2{sumX[k], sumY[k]}, ExactAgentPush(origin_, positions_.At(k))))
            << "lane " << k;
    }
}

// Each source's push as the only one of its batch added.
TEST_P(OnePushTest, AgentPushesKeepEveryBit) {
    for (size_t j = 0; j < kTermBatch; ++j) {
        const Vec2 got =
            GetParam().addAgentPushes(origin_, origin_, positions_.x.data(), positions_.y.data(), j,
                                      j + 1, kNone, &exactLanes_);
        EXPECT_TRUE(SameVec(got, ExactAgentPush(positions_.At(j), origin_))) << "source " << j;
    }
}

// Each edge sample's push as the only one of its edge.
TEST_P(OnePushTest, ObstaclePushesKeepEveryBit) {
    for (size_t k = 0; k < kTermBatch; ++k) {
        const EdgeSpan sample{positions_.x[k], positions_.x[k] + 0.05f, positions_.y[k], kAxisX};
        const Vec2 got = GetParam().addObstaclePushes(origin_, origin_, &sample, 1, &exactLanes_);
        EXPECT_TRUE(SameVec(got, ExactEdgePush(positions_.At(k), origin_))) << "sample " << k;
    }
}

// Agents at the distances from the origin, along x, whose refined quotients lie just outside the
// midpoint key's window, up to eight times as far from a float midpoint: the nearest to a
// rounding edge that the batches' fast path still decides.
PositionArrays NextToTheKeysWindow() {
    constexpr uint64_t kDroppedMask = (uint64_t{1} << kDroppedBits) - 1;
    constexpr int64_t kMidpoint = int64_t{1} << (kDroppedBits - 1);
    PositionArrays positions;
    for (float x = 0.5f; x < 2.0f && positions.x.size() < kMostLanes; x = std::nextafter(x, 2.0f)) {
        const float length = Vec2Length(Vec2{x, 0});
        const double quotient = RefinedAgentQuotient(length, 1.0f / length);
        uint64_t bits;
        std::memcpy(&bits, &quotient, sizeof bits);
        const int64_t offset = static_cast<int64_t>(bits & kDroppedMask) - kMidpoint;
        const int64_t apart = offset < 0 ? -offset : offset;
        if (apart < int64_t{kMidpointGuard} || apart > int64_t{8 * kMidpointGuard}) continue;
        positions.x.push_back(x);
        positions.y.push_back(0);
    }
    positions.x.resize(kMostLanes + kSpareSlots, kSpareSlotCoordinate);
    positions.y.resize(kMostLanes + kSpareSlots, kSpareSlotCoordinate);
    return positions;
}

// Each lane's push where its fast factor lies nearest to a rounding edge and still decides.
TEST_P(OnePushTest, PushesOnAgentsNextToARoundingEdgeKeepEveryBit) {
    const PositionArrays agents = NextToTheKeysWindow();
    ASSERT_NE(agents.x[kMostLanes - 1], kSpareSlotCoordinate) << "too few such distances";
    std::vector<float> sumX(kMostLanes, 0.0f);
    std::vector<float> sumY(kMostLanes, 0.0f);
    GetParam().addPushesOnAgents(origin_, agents.x.data(), agents.y.data(), kMostLanes, sumX.data(),
                                 sumY.data(), &exactLanes_);
    EXPECT_EQ(exactLanes_, 0u);
    for (size_t k = 0; k < kMostLanes; ++k) {
        EXPECT_TRUE(SameVec(Vec2{sumX[k], sumY[k]}, ExactAgentPush(origin_, agents.At(k))))
            << "lane " << k << " at " << agents.x[k];
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWidth, OnePushTest, ::testing::ValuesIn(EveryWidth()), RowName());

struct RangeCase {
    const char* name;
    size_t first, end;   // the sources whose pushes are added
    size_t left;         // the source standing on the pushed agent, left out
    size_t planted;      // the source at the rounding-edge distance
    size_t far = kNone;  // the source far enough away that its batch takes the exact path
};

class AgentPushesTest : public AtEveryWidth<RangeCase> {};

TEST_P(AgentPushesTest, AddTheExactPushesInOrder) {
    const RangeCase& c = Case();
    const Vec2 p{0, 0};
    PositionArrays sources = RandomPositions(31);
    if (c.left != kNone) {
        sources.x[c.left] = p.x;
        sources.y[c.left] = p.y;
    }
    PlantAtRoundingEdge(&sources, c.planted, p);
    PlantFarAway(&sources, c.far, p);
    Vec2 expected = kStart;
    for (size_t j = c.first; j < c.end; ++j) {
        if (j != c.left) expected = Vec2Sum(expected, ExactAgentPush(sources.At(j), p));
    }
    size_t exactLanes = 0;
    const Vec2 got = Width().addAgentPushes(kStart, p, sources.x.data(), sources.y.data(), c.first,
                                            c.end, c.left, &exactLanes);
    EXPECT_TRUE(SameVec(got, expected)) << "(" << got.x << ", " << got.y << ") against ("
                                        << expected.x << ", " << expected.y << ")";
    EXPECT_EQ(exactLanes, ExactLanesOf(c.first, c.end, kTermBatch, c.planted, c.far));
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, AgentPushesTest,
    ::testing::Combine(
        ::testing::ValuesIn(EveryWidth()),
        ::testing::Values(
            RangeCase{"Empty", 40, 40, kNone, kNone},
            RangeCase{"ShorterThanHalfABatch", 10, 13, 11, kNone},
            RangeCase{"OneWholeBatch", 0, kTermBatch, 3, kNone},
            RangeCase{"EndsOnABatchEdge", 0, 2 * kTermBatch, 2 * kTermBatch - 1, kNone},
            RangeCase{"StartsInsideABatch", 5, 150, 70, kNone},
            RangeCase{"StartsInsideEndsOnAnEdge", 7, 7 + 3 * kTermBatch, 7, kNone},
            RangeCase{"OwnPushOutsideTheRange", 20, 90, 95, kNone},
            RangeCase{"RareInAFirstHalf", 0, 2 * kTermBatch, 9, 20},
            RangeCase{"RareInASecondHalf", 5, 200, 100, 5 + kTermBatch + 40},
            RangeCase{"RareLastOfARange", 3, 100, 50, 99},
            RangeCase{"RareLastOfAWholeBatch", 0, kTermBatch, kNone, kTermBatch - 1},
            RangeCase{"RareLastOfALaterBatch", 0, 2 * kTermBatch + 9, 60, 2 * kTermBatch - 1},
            RangeCase{"RareJustPastTheRange", 0, 100, 30, 101},
            RangeCase{"FarInALaterBatch", 0, 2 * kTermBatch + 20, 5, kNone, kTermBatch + 17},
            RangeCase{"FarJustPastTheRange", 0, 100, kNone, kNone, 110},
            RangeCase{"FarAndRareInOneBatch", 3, 150, 40, 90, 70})),
    WidthAndRowName());

struct LanesCase {
    const char* name;
    size_t count;    // the agents pushed
    size_t planted;  // the agent at the rounding-edge distance
};

class PushesOnAgentsTest : public AtEveryWidth<LanesCase> {};

TEST_P(PushesOnAgentsTest, AddTheExactPushToEachWantedSum) {
    const LanesCase& c = Case();
    const Vec2 source{0, 0};
    PositionArrays agents = RandomPositions(32);
    PlantAtRoundingEdge(&agents, c.planted, source);
    std::vector<float> sumX(kMostLanes);
    std::vector<float> sumY(kMostLanes);
    for (size_t k = 0; k < kMostLanes; ++k) {
        sumX[k] = 0.01f * static_cast<float>(k);
        sumY[k] = -0.02f * static_cast<float>(k);
    }
    std::vector<float> expectedX = sumX;
    std::vector<float> expectedY = sumY;
    for (size_t k = 0; k < c.count; ++k) {
        const Vec2 push = ExactAgentPush(source, agents.At(k));
        expectedX[k] += push.x;
        expectedY[k] += push.y;
    }
    size_t exactLanes = 0;
    Width().addPushesOnAgents(source, agents.x.data(), agents.y.data(), c.count, sumX.data(),
                              sumY.data(), &exactLanes);
    for (size_t k = 0; k < kMostLanes; ++k) {
        EXPECT_TRUE(SameBits(sumX[k], expectedX[k]) && SameBits(sumY[k], expectedY[k]))
            << "lane " << k << ": (" << sumX[k] << ", " << sumY[k] << ") against (" << expectedX[k]
            << ", " << expectedY[k] << ")";
    }
    const size_t computed = (c.count + kLaneGroup - 1) / kLaneGroup * kLaneGroup;
    EXPECT_EQ(exactLanes, ExactLanesOf(0, c.count, computed, c.planted));
}

INSTANTIATE_TEST_SUITE_P(
    LaneCounts, PushesOnAgentsTest,
    ::testing::Combine(
        ::testing::ValuesIn(EveryWidth()),
        ::testing::Values(LanesCase{"None", 0, kNone}, LanesCase{"One", 1, kNone},
                          LanesCase{"OneGroup", kLaneGroup, kNone},
                          LanesCase{"OneMoreThanAGroup", kLaneGroup + 1, kNone},
                          LanesCase{"TwoGroups", 2 * kLaneGroup, kNone},
                          LanesCase{"IntoTheThirdGroup", 2 * kLaneGroup + 8, 2 * kLaneGroup + 7},
                          LanesCase{"ThreeGroups", 3 * kLaneGroup, kNone},
                          LanesCase{"RareInTheSecondHalf", kMostLanes, kMostLanes / 2 + 5},
                          LanesCase{"RareInTheLastLane", kMostLanes, kMostLanes - 1},
                          LanesCase{"RareInTheFirstLane", 3 * kLaneGroup - 1, 0},
                          LanesCase{"RareJustPastTheWanted", 2 * kLaneGroup + 8,
                                    2 * kLaneGroup + 9})),
    WidthAndRowName());

struct EdgesCase {
    const char* name;
    std::vector<int> samples;  // per obstacle, the samples of its nearest edge
};

class ObstaclePushesTest : public AtEveryWidth<EdgesCase> {};

TEST_P(ObstaclePushesTest, AddTheCheckedPushesInOrder) {
    std::vector<EdgeSpan> nearest;
    float fixed = 1.5f;
    for (const int samples : Case().samples) {
        // Samples at lo, lo + 0.1, ... below hi: half a spacing past the last one.
        const float hi = 0.1f * static_cast<float>(samples) - 0.05f;
        nearest.push_back(EdgeSpan{0, hi, fixed, kAxisX});
        fixed = -fixed;
    }
    for (const Vec2 p : {Vec2{0.37f, 0.2f}, Vec2{2.5f, -0.3f}}) {
        size_t exactLanes = 0;
        const Vec2 got =
            Width().addObstaclePushes(kStart, p, nearest.data(), nearest.size(), &exactLanes);
        const Vec2 expected = AddObstaclePushesChecked(kStart, p, nearest.data(), nearest.size());
        EXPECT_TRUE(SameVec(got, expected)) << "(" << got.x << ", " << got.y << ") against ("
                                            << expected.x << ", " << expected.y << ")";
        EXPECT_EQ(exactLanes, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SampleCounts, ObstaclePushesTest,
    ::testing::Combine(::testing::ValuesIn(EveryWidth()),
                       ::testing::Values(EdgesCase{"OneSample", {1}},
                                         EdgesCase{"OneShortOfABatch", {63}},
                                         EdgesCase{"ABatch", {64}},
                                         EdgesCase{"OneMoreThanABatch", {65}},
                                         EdgesCase{"TwoBatchesAndOne", {129}},
                                         EdgesCase{"EdgesSharingABatch", {40, 40, 1}},
                                         EdgesCase{"EdgesFillingBatchesExactly", {32, 32, 64}})),
    WidthAndRowName());

}  // namespace
