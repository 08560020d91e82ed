// The step against the plain one-chain step, bit for bit, under every schedule of its threads and
// at every width of its batches, on crowds large enough that the program shares them with the
// second thread, with the rare cases planted where each part of the step meets them: agents on one
// point, pairs whose factor lies next to a float rounding edge, and pushes whose sum overflows. The
// step's counters show that each planted scene reaches its rare branch.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "sim/field.h"
#include "sim/step.h"
#include "tests/sim/random_scene.h"
#include "tests/sim/reference_step.h"
#include "tests/sim/schedules.h"
#include "tests/sim/sim_scene.h"
#include "tests/sim/widths.h"

namespace {

// Frames per second for a crowd that stands still: the speed limit, 1.5e-6 world units, is
// below half the spacing of the floats from 64 to 128, so every step rounds away and the planted
// distances hold all frame long, also for the pushes of agents that have already moved.
constexpr int32_t kStillFps = 1000000;
constexpr float kStillLow = 64.0f;  // world units: where the still crowd stands
constexpr float kStillHigh = 120.0f;
constexpr float kStillSpacing = 0x1p-17f;  // world units between floats from 64 to 128
// A pair this far apart (in units of kStillSpacing), anywhere in the still crowd, has a factor
// whose double quotient lies within a few units in its last place of a float midpoint.
constexpr int kRoundingEdgeDx = 130541;
constexpr int kRoundingEdgeDy = 168;
// World units: two pushes from this close each have a finite factor, near the largest float.
constexpr float kOverflowingDistances[] = {6.3e-12f, 6.4e-12f};
constexpr int kFrames = 3;

// Pairs of list positions: within the first block of agents, which the stepping thread always
// steps alone, and before, within and after the reach of the second thread's share.
constexpr std::array<std::pair<size_t, size_t>, 4> kPlantedPairs = {
    {{1, 9}, {5, 400}, {150, 170}, {420, 480}}};
// A second partner at the rounding edge for agent 150, on the other side of it: the step meets
// one in the first batch of that agent's pushes and the other two batches later, just past the
// room the batches have.
constexpr std::pair<size_t, size_t> kMirroredPair = {150, 281};
// The overflowing sums take the agents right after each pair's first.
constexpr size_t kOverflowPartners = sizeof kOverflowingDistances / sizeof kOverflowingDistances[0];

constexpr size_t LastPlantedIndex() {
    size_t last = kMirroredPair.second;
    for (const auto& pair : kPlantedPairs) {
        if (pair.second > last) last = pair.second;
        if (pair.first + kOverflowPartners > last) last = pair.first + kOverflowPartners;
    }
    return last;
}

constexpr size_t kCrowd = 500;
static_assert(kCrowd > LastPlantedIndex(), "every planted agent is in the crowd");
static_assert(kCrowd >= kStepSharedFromAgentes,
              "the program's own schedule shares the crowd with the second thread");

Vec2 PushOn(const Agente& on, const Agente& from) {
    const Vec2 away = Vec2Diff(Vec2{from.x, from.y}, Vec2{on.x, on.y});
    return Vec2Scaled(Vec2Normalized(away), AgentFactor(Vec2Length(away)));
}

std::vector<Agente*> AgentesInOrder() {
    std::vector<Agente*> agentes;
    for (Agente* a = scene.agenteList->head; a != nullptr; a = a->next) agentes.push_back(a);
    return agentes;
}

// The same crowd in every build: SceneRandom draws the same numbers everywhere.
void AddRandomCrowd(float low, float high, uint32_t seed) {
    SceneRandom random(seed);
    for (size_t i = 0; i < kCrowd; ++i) {
        const float x = random.Uniform(low, high);
        const float y = random.Uniform(low, high);
        const float goalX = random.Uniform(low, high);
        const float goalY = random.Uniform(low, high);
        AddAgente(x, y, goalX, goalY);
    }
}

void MoveTo(Agente* a, float x, float y) {
    a->x = x;
    a->y = y;
}

void BuildAgentsOnOnePoint() {
    ResetScene();
    AddRandomCrowd(kStillLow, kStillHigh, 11);
    const std::vector<Agente*> agentes = AgentesInOrder();
    for (const auto& [first, second] : kPlantedPairs) {
        MoveTo(agentes[second], agentes[first]->x, agentes[first]->y);
    }
    scene.fps = kStillFps;
}

void ExpectAgentsOnOnePoint() {
    const std::vector<Agente*> agentes = AgentesInOrder();
    for (const auto& [first, second] : kPlantedPairs) {
        EXPECT_EQ(agentes[first]->x, agentes[second]->x);
        EXPECT_EQ(agentes[first]->y, agentes[second]->y);
    }
}

void BuildFactorsAtARoundingEdge() {
    ResetScene();
    AddRandomCrowd(kStillLow, kStillHigh, 12);
    const std::vector<Agente*> agentes = AgentesInOrder();
    for (const auto& [first, second] : kPlantedPairs) {
        MoveTo(agentes[second], agentes[first]->x + kRoundingEdgeDx * kStillSpacing,
               agentes[first]->y + kRoundingEdgeDy * kStillSpacing);
    }
    const auto [first, second] = kMirroredPair;
    MoveTo(agentes[second], agentes[first]->x - kRoundingEdgeDx * kStillSpacing,
           agentes[first]->y - kRoundingEdgeDy * kStillSpacing);
    scene.fps = kStillFps;
}

void ExpectFactorsAtARoundingEdge() {
    const std::vector<Agente*> agentes = AgentesInOrder();
    std::vector<std::pair<size_t, size_t>> pairs(kPlantedPairs.begin(), kPlantedPairs.end());
    pairs.push_back(kMirroredPair);
    for (const auto& [first, second] : pairs) {
        const Agente& a = *agentes[first];
        const Agente& b = *agentes[second];
        const float distance = Vec2Length(Vec2Diff({a.x, a.y}, {b.x, b.y}));
        EXPECT_TRUE(NearFloatRoundingEdge(AgentQuotient(distance))) << first << " and " << second;
    }
}

// Each planted agent's later neighbours stand just left of it, so their pushes on it point the
// same way and their sum overflows.
void BuildSumsThatOverflow() {
    ResetScene();
    AddRandomCrowd(-2, 2, 13);
    const std::vector<Agente*> agentes = AgentesInOrder();
    float y = -1;
    for (const auto& pair : kPlantedPairs) {
        const size_t first = pair.first;
        MoveTo(agentes[first], 0, y);
        MoveTo(agentes[first + 1], kOverflowingDistances[0], y);
        MoveTo(agentes[first + 2], kOverflowingDistances[1], y);
        y += 1;
    }
    scene.fps = 60;
}

void ExpectSumsThatOverflow() {
    const std::vector<Agente*> agentes = AgentesInOrder();
    for (const auto& pair : kPlantedPairs) {
        const Agente& a = *agentes[pair.first];
        const Vec2 one = PushOn(a, *agentes[pair.first + 1]);
        const Vec2 other = PushOn(a, *agentes[pair.first + 2]);
        EXPECT_TRUE(Vec2IsFinite(one) && Vec2IsFinite(other)) << pair.first;
        EXPECT_FALSE(Vec2IsFinite(Vec2Sum(one, other))) << pair.first;
    }
}

// Both agents of every pair take the checked path, every frame.
void ExpectCheckedPairs(const StepCounters& counters) {
    EXPECT_EQ(counters.checkedAgents, 2 * kPlantedPairs.size() * kFrames);
}

// Each pair's push takes the exact path in both agents' chains, every frame; nothing is checked.
void ExpectExactFactors(const StepCounters& counters) {
    EXPECT_EQ(counters.checkedAgents, 0u);
    EXPECT_GE(counters.exactLanes, 2 * (kPlantedPairs.size() + 1) * kFrames);
}

// Each planted agent takes the checked path, at least in the first frame.
void ExpectCheckedOverflows(const StepCounters& counters) {
    EXPECT_GE(counters.checkedAgents, kPlantedPairs.size());
}

struct RareCase {
    const char* name;
    void (*build)();
    void (*expectPlanted)();                      // the scene holds what it is meant to
    void (*expectCounters)(const StepCounters&);  // the step reached the rare branch
};

const RareCase kRareCases[] = {
    {"AgentsOnOnePoint", BuildAgentsOnOnePoint, ExpectAgentsOnOnePoint, ExpectCheckedPairs},
    {"FactorsAtARoundingEdge", BuildFactorsAtARoundingEdge, ExpectFactorsAtARoundingEdge,
     ExpectExactFactors},
    {"SumsThatOverflow", BuildSumsThatOverflow, ExpectSumsThatOverflow, ExpectCheckedOverflows},
};

class StepRareBranchesTest : public ::testing::TestWithParam<std::tuple<RareCase, StepWay>> {
   protected:
    void SetUp() override {
        const std::string why = WhyNotHere(std::get<1>(GetParam()));
        if (!why.empty()) GTEST_SKIP() << why;
    }
    void TearDown() override { ResetScene(); }
};

TEST_P(StepRareBranchesTest, GivesThePlainStepsBits) {
    const RareCase& rare = std::get<0>(GetParam());
    const StepWay& way = std::get<1>(GetParam());
    rare.build();
    rare.expectPlanted();
    ASSERT_EQ(static_cast<size_t>(scene.agenteList->count), kCrowd);
    const std::vector<AgenteState> start = SaveAgentes();
    StepCounters counters;
    const auto fast = RunFrames([&] { StepSimulationWith(way.schedule, way.batches, &counters); },
                                start, kFrames);
    const auto plain = RunFrames(ReferenceStepSimulation, start, kFrames);
    if (scene.fps == kStillFps) {
        for (size_t i = 0; i < start.size(); ++i) {
            const AgenteState& last = fast.back()[i];
            ASSERT_TRUE(SameBits(last.x, start[i].x) && SameBits(last.y, start[i].y))
                << "agent " << i << " of a still crowd moved";
        }
    }
    for (size_t frame = 0; frame < fast.size(); ++frame) {
        for (size_t i = 0; i < start.size(); ++i) {
            const AgenteState& f = fast[frame][i];
            const AgenteState& p = plain[frame][i];
            ASSERT_TRUE(SameBits(f.x, p.x) && SameBits(f.y, p.y) &&
                        SameBits(f.heading, p.heading) && f.moving == p.moving)
                << "frame " << frame << " agent " << i << ": (" << f.x << ", " << f.y
                << ") heading " << f.heading << " against (" << p.x << ", " << p.y << ") heading "
                << p.heading;
        }
    }
    rare.expectCounters(counters);
    ExpectCarriedAsScheduled(way.schedule, counters, kCrowd, kFrames);
}

std::string CaseAndWay(const ::testing::TestParamInfo<std::tuple<RareCase, StepWay>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(PlantedScenes, StepRareBranchesTest,
                         ::testing::Combine(::testing::ValuesIn(kRareCases),
                                            ::testing::ValuesIn(EveryScheduleAtEveryWidth())),
                         CaseAndWay);

}  // namespace
