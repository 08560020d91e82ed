// A fixed scene of 50 agents and 5 obstacles stepped 300 frames at 60 frames per second, under
// every schedule of the step's threads and at every width of its batches this processor runs,
// its positions compared bit for bit with the values stored in golden_scene.txt, so that any
// change to the arithmetic or its order shows.
//
// The stored values were written once by this test with CORVANE_WRITE_GOLDEN=1 in the
// environment, after the hand-worked step tests passed; run it so again only for an intended
// change of the field, and say why in the commit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sim/pushes.h"
#include "sim/step.h"
#include "tests/sim/sim_scene.h"
#include "tests/sim/stored_values.h"
#include "tests/sim/widths.h"
#include "tests/support/row_name.h"

namespace {

constexpr int kFrames = 300;
constexpr int kStoreEvery = 100;  // frames between stored snapshots
constexpr int32_t kGoldenFps = 60;
const std::string kGoldenPath = std::string(CORVANE_SOURCE_DIR) + "/tests/sim/golden_scene.txt";

// Five rows of ten agents on the left, each heading for the mirrored place on the right,
// through five obstacles in the middle; the last two agents stand on one point.
void BuildGoldenScene() {
    ResetScene();
    AddObstaculo(-0.3f, 1.2f, 0.1f, 0.7f);
    AddObstaculo(-0.1f, 0.0f, -0.5f, 0.4f);  // clicked right to left, bottom to top
    AddObstaculo(0.2f, 0.2f, 0.6f, -0.2f);
    AddObstaculo(-0.4f, -0.5f, 0.0f, -0.9f);
    AddObstaculo(0.3f, -1.0f, 0.35f, -1.4f);
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 10; ++col) {
            const float x = -1.8f + 0.08f * static_cast<float>(col);
            const float y =
                -1.0f + 0.45f * static_cast<float>(row) + 0.013f * static_cast<float>(col);
            AddAgente(x, y, 1.6f - 0.05f * static_cast<float>(col),
                      0.9f - 0.45f * static_cast<float>(row));
        }
    }
    Agente* last = scene.agenteList->tail;
    last->x = last->prev->x;
    last->y = last->prev->y;
    scene.fps = kGoldenFps;
}

struct Position {
    int frame;
    float x, y;
};

std::vector<Position> RunGoldenScene(StepSchedule schedule, const Batches& batches) {
    BuildGoldenScene();
    std::vector<Position> positions;
    for (int frame = 1; frame <= kFrames; ++frame) {
        StepSimulationWith(schedule, batches, nullptr);
        if (frame % kStoreEvery != 0) continue;
        for (const Agente* a = scene.agenteList->head; a != nullptr; a = a->next) {
            positions.push_back(Position{frame, a->x, a->y});
        }
    }
    ResetScene();
    return positions;
}

std::vector<Position> ReadGolden() {
    std::vector<Position> positions;
    for (const StoredRecord& r : ReadStoredRecords(kGoldenPath)) {
        if (r.size() != 3) return {};
        positions.push_back(Position{std::atoi(r[0].c_str()), std::strtof(r[1].c_str(), nullptr),
                                     std::strtof(r[2].c_str(), nullptr)});
    }
    return positions;
}

void WriteGolden(const std::vector<Position>& positions) {
    std::vector<std::string> lines;
    for (const Position& p : positions)
        lines.push_back(StoredLine("%d %.9g %.9g", p.frame, p.x, p.y));
    ASSERT_TRUE(WriteStoredRecords(
        kGoldenPath, "Golden scene: frame, then x and y of each agent in list order.", lines))
        << kGoldenPath;
}

class GoldenSceneTest : public ::testing::TestWithParam<StepWay> {
   protected:
    void SetUp() override {
        const std::string why = WhyNotHere(GetParam());
        if (!why.empty()) GTEST_SKIP() << why;
    }
};

// Exact, as the cross-build digests are: the desktop and the browser builds meet the same stored
// bits, pow's results included. A maths library whose pow rounded a last bit otherwise would
// show here as it would in the digests.
TEST_P(GoldenSceneTest, PositionsMatchTheStoredOnes) {
    const std::vector<Position> positions = RunGoldenScene(GetParam().schedule, GetParam().batches);
    if (std::getenv("CORVANE_WRITE_GOLDEN") != nullptr) {
        if (TheProgramsWay(GetParam())) WriteGolden(positions);
        GTEST_SKIP() << "wrote " << kGoldenPath;
    }
    const std::vector<Position> golden = ReadGolden();
    ASSERT_EQ(golden.size(), positions.size()) << kGoldenPath;
    for (size_t i = 0; i < positions.size(); ++i) {
        const Position& got = positions[i];
        const Position& want = golden[i];
        ASSERT_EQ(got.frame, want.frame);
        EXPECT_TRUE(SameBits(got.x, want.x)) << "frame " << got.frame << " agent " << i % 50
                                             << " x " << got.x << " stored " << want.x;
        EXPECT_TRUE(SameBits(got.y, want.y)) << "frame " << got.frame << " agent " << i % 50
                                             << " y " << got.y << " stored " << want.y;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWay, GoldenSceneTest,
                         ::testing::ValuesIn(EveryScheduleAtEveryWidth()), RowName());

// The stored scene is no still life: its agents travelled, the obstacles and the crowd acted.
TEST(GoldenScene, AgentsCrossTheScene) {
    const std::vector<Position> positions = RunGoldenScene(StepSchedule::kShared, ChosenBatches());
    int crossed = 0;
    for (const Position& p : positions) crossed += p.frame == kFrames && p.x > 0.5f;
    EXPECT_GT(crossed, 25);
}

}  // namespace
