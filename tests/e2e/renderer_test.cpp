// What the real program draws, read back from its window. Every texture slot is one solid
// colour here, so a pixel names the element drawn on it.
#include <gtest/gtest.h>

#include "e2e/program_fixture.h"

namespace {

using e2e::Picture;
using e2e::SlotOf;
using RendererTest = e2e::ProgramTest;

TEST_F(RendererTest, EmptySceneShowsGridGoalAndToolbarWithFirstButtonLit) {
    const auto picture = session->WaitForPicture([&](const Picture& p) {
        return SlotAtWorld(p, 0, 0) == 18;
    });
    ASSERT_TRUE(picture.has_value());
    const Picture& p = *picture;
    // The background fills the view, corners included.
    EXPECT_EQ(SlotOf(p.At(2, 2)), 21);
    EXPECT_EQ(SlotOf(p.At(637, 2)), 21);
    EXPECT_EQ(SlotOf(p.At(2, 637)), 21);
    // The goal marker: 0.2 wide at the origin, unrotated, so its corners are filled ...
    EXPECT_EQ(SlotAtWorld(p, 0.09, 0.09), 18);
    EXPECT_EQ(SlotAtWorld(p, -0.09, -0.09), 18);
    // ... and nothing beyond them.
    EXPECT_EQ(SlotAtWorld(p, 0.12, 0), 21);
    EXPECT_EQ(SlotAtWorld(p, 0, -0.12), 21);
    // The toolbar along the bottom edge.
    EXPECT_EQ(SlotAtWorld(p, -0.4, -1.87), 12);
    EXPECT_EQ(SlotAtWorld(p, 0, -1.87), 15);
    EXPECT_EQ(SlotAtWorld(p, 0.4, -1.87), 17);
    EXPECT_EQ(SlotAtWorld(p, -0.65, -1.87), 21);
    EXPECT_EQ(SlotAtWorld(p, 0.65, -1.87), 21);
    EXPECT_EQ(SlotAtWorld(p, 0, -1.62), 21);
}

}  // namespace
