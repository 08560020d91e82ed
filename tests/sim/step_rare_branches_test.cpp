// The step against the plain one-chain step, bit for bit, on crowds large enough to share the
// work with the second thread, with the rare cases planted where each part of the step meets
// them: agents on one point, pairs whose factor lies next to a float rounding edge, and pushes
// whose sum overflows.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "sim/field.h"
#include "sim/step.h"
#include "tests/sim/reference_step.h"
#include "tests/sim/sim_scene.h"
#include "support/row_name.h"

namespace {

constexpr size_t kCrowd = kStepSharedFromAgentes + 116;
// Frames per second for a crowd that stands still: the speed limit, 1.5e-6 world units, is
// below half the spacing of the floats from 64 to 128, so every step rounds away and the planted
// distances hold all frame long, also for the pushes of agents that have already moved.
constexpr int32_t kStillFps = 1000000;
constexpr float kStillLow = 64.0f;    // world units: where the still crowd stands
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
const std::vector<std::pair<size_t, size_t>> kPlantedPairs = {
    {1, 9}, {5, 400}, {150, 170}, {420, 480}};
// A second partner at the rounding edge for agent 150, on the other side of it: the step meets
// one in the first batch of that agent's pushes and the other two batches later, just past the
// room the batches have.
constexpr std::pair<size_t, size_t> kMirroredPair = {150, 281};

Vec2 PushOn(const Agente& on, const Agente& from) {
    const Vec2 away = Vec2Diff(Vec2{from.x, from.y}, Vec2{on.x, on.y});
    return Vec2Scaled(Vec2Normalized(away), AgentFactor(Vec2Length(away)));
}

std::vector<Agente*> AgentesInOrder() {
    std::vector<Agente*> agentes;
    for (Agente* a = scene.agenteList->head; a != nullptr; a = a->next) agentes.push_back(a);
    return agentes;
}

void AddRandomCrowd(float low, float high, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> coordinate(low, high);
    for (size_t i = 0; i < kCrowd; ++i) {
        const float x = coordinate(random);
        const float y = coordinate(random);
        AddAgente(x, y, coordinate(random), coordinate(random));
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
    std::vector<std::pair<size_t, size_t>> pairs = kPlantedPairs;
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

struct RareCase {
    const char* name;
    void (*build)();
    void (*expectPlanted)();  // the scene holds what it is meant to
};

class StepRareBranchesTest : public ::testing::TestWithParam<RareCase> {
protected:
    void TearDown() override { ResetScene(); }
};

TEST_P(StepRareBranchesTest, GivesThePlainStepsBits) {
    GetParam().build();
    GetParam().expectPlanted();
    ASSERT_EQ(static_cast<size_t>(scene.agenteList->count), kCrowd);
    const std::vector<AgenteState> start = SaveAgentes();
    const auto fast = RunFrames(StepSimulation, start, kFrames);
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
                << ") heading " << f.heading << " against (" << p.x << ", " << p.y
                << ") heading " << p.heading;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    PlantedScenes, StepRareBranchesTest,
    ::testing::Values(RareCase{"AgentsOnOnePoint", BuildAgentsOnOnePoint, ExpectAgentsOnOnePoint},
                      RareCase{"FactorsAtARoundingEdge", BuildFactorsAtARoundingEdge,
                               ExpectFactorsAtARoundingEdge},
                      RareCase{"SumsThatOverflow", BuildSumsThatOverflow, ExpectSumsThatOverflow}),
    RowName());

}  // namespace
