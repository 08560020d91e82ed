// Scene reset from a busy state.
#include <gtest/gtest.h>

#include "world/scene.h"

namespace {

// Starts with a reset so both lists exist, then puts three agents and three obstacles in them and
// moves every other field away from its start value. That way each check after a second reset can
// tell a field that was reset from one that was left alone.
void FillBusyScene() {
    ResetScene();
    for (int i = 0; i < 3; ++i) {
        // The agents differ only in their first argument (0, 0.1, 0.2), so the three are distinct
        // and the list really holds three nodes.
        InsertAgente(scene.agenteList, CreateAgente(0.1f * static_cast<float>(i), 0, 10, 2, 1, 1));
        InsertObstaculo(scene.obstaculoList, CreateObstaculo(0, 0, 1, 0, 1, 1, 0, 1));
    }
    scene.maxStep = 0.025f;
    scene.running = 1;
    scene.fpsTimeBase = 5000;
    scene.frameCount = 42;
    scene.fps = 60;
    // Each slot gets its own value (100, 101, ...), so a slot that was cleared or swapped with
    // another fails the check in KeepsFrameRateSpeedLimitAndTextures.
    for (int i = 0; i < kTextureSlots; ++i) scene.textures[i] = static_cast<uint32_t>(100 + i);
    scene.selectionCornerSet = 1;
    scene.selectionPreview = Corners{1, 2, 3, 4};
    scene.selectionCorners = Corners{5, 6, 7, 8};
    scene.selecting = 1;
    scene.obstaculoPreview = Corners{-1, -2, -3, -4};
    scene.obstaculoCornerSet = 1;
    scene.obstaculoCorners = Corners{0.5f, 0.25f, 0.75f, 1.5f};
    scene.placingObstaculo = 1;
    scene.goalAngle = 123.5f;
    scene.goalX = 1.25f;
    scene.goalY = -0.5f;
    scene.mode = MODE_RUN;
}

void ExpectZero(const Corners& c) {
    EXPECT_EQ(c.x1, 0.0f);
    EXPECT_EQ(c.y1, 0.0f);
    EXPECT_EQ(c.x2, 0.0f);
    EXPECT_EQ(c.y2, 0.0f);
}

TEST(ResetSceneTest, FromABusySceneGivesTheStartValues) {
    FillBusyScene();
    ResetScene();

    // ASSERT rather than EXPECT, because the lines below dereference both lists and would crash on
    // null; a reset must leave the lists allocated but empty.
    ASSERT_NE(scene.agenteList, nullptr);
    ASSERT_NE(scene.obstaculoList, nullptr);
    EXPECT_EQ(scene.agenteList->head, nullptr);
    EXPECT_EQ(scene.agenteList->tail, nullptr);
    EXPECT_EQ(scene.agenteList->count, 0);
    EXPECT_EQ(scene.obstaculoList->head, nullptr);
    EXPECT_EQ(scene.obstaculoList->tail, nullptr);
    EXPECT_EQ(scene.obstaculoList->count, 0);

    EXPECT_EQ(scene.running, 0);
    EXPECT_EQ(scene.fpsTimeBase, 0);
    EXPECT_EQ(scene.frameCount, 0);
    EXPECT_EQ(scene.selectionCornerSet, 0);
    ExpectZero(scene.selectionPreview);
    EXPECT_EQ(scene.selecting, 0);
    ExpectZero(scene.obstaculoPreview);
    EXPECT_EQ(scene.obstaculoCornerSet, 0);
    ExpectZero(scene.obstaculoCorners);
    EXPECT_EQ(scene.placingObstaculo, 0);
    EXPECT_EQ(scene.goalAngle, 0.0f);
    EXPECT_EQ(scene.goalX, 0.0f);
    EXPECT_EQ(scene.goalY, 0.0f);
    EXPECT_EQ(scene.mode, MODE_AGENTE);
}

// A reset keeps these fields: fps 60, maxStep 0.025 and textures 100 + i are exactly the values
// FillBusyScene set.
TEST(ResetSceneTest, KeepsFrameRateSpeedLimitAndTextures) {
    FillBusyScene();
    ResetScene();
    EXPECT_EQ(scene.fps, 60);
    EXPECT_EQ(scene.maxStep, 0.025f);
    for (int i = 0; i < kTextureSlots; ++i)
        EXPECT_EQ(scene.textures[i], static_cast<uint32_t>(100 + i));
}

// Resets twice in a row, so the second reset meets lists that are already empty and must still
// leave them allocated and empty.
TEST(ResetSceneTest, OfEmptyListsLeavesTwoEmptyLists) {
    ResetScene();
    ResetScene();
    EXPECT_EQ(scene.agenteList->count, 0);
    EXPECT_EQ(scene.obstaculoList->count, 0);
    EXPECT_EQ(scene.agenteList->head, nullptr);
    EXPECT_EQ(scene.obstaculoList->head, nullptr);
}

}  // namespace
