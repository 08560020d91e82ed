// The page's one texture of the agents' images: where each image lies, what surrounds it, its
// levels, and which level a drawing samples. The page tests check the drawing on real pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/slots.h"
#include "gfx/texture_paths.h"
#include "gfx/tga.h"
#include "gfx/webgl/agent_atlas.h"
#include "tests/support/row_name.h"

namespace {

// Told from each of Corvane's images as the program reads it: the agents' standing and walking
// images, the goal marker, the highlight and the selection box's colour; not the grounds, the
// buttons, the obstacle or the preview of one, stretched over the rectangle being drawn.
TEST(AgentAtlasTest, OfCorvaneImagesTheSmallCutOutsShareTheAtlas) {
    // Slots whose images SharesAtlas accepts, pushed in ascending slot order, so the comparison at
    // the end checks order as well as membership.
    std::vector<int> sharing;
    for (int slot = 0; slot < kTextureSlots; ++slot) {
        TgaImage* image =
            LoadTGA((std::string(CORVANE_SOURCE_DIR) + "/" + kTexturePaths[slot]).c_str());
        // ASSERT ends the whole test at the first image that fails to load, and the message
        // carries that image's relative path.
        ASSERT_NE(image, nullptr) << kTexturePaths[slot];
        // SharesAtlas sees only the size and bytes per pixel, never the texels, and the image is
        // freed right after each iteration.
        if (SharesAtlas(image->width, image->height, image->bytesPerPixel)) sharing.push_back(slot);
        FreeTGA(image);
    }
    std::vector<int> expected;
    // Expected is built ascending: the half-open range from kSlotStanding up to kSlotWalkingEnd,
    // then the three single slots. It can only equal sharing if those three come after the walking
    // range and in this order.
    for (int slot = kSlotStanding; slot < kSlotWalkingEnd; ++slot) expected.push_back(slot);
    expected.insert(expected.end(), {kSlotGoal, kSlotHighlight, kSlotSelectionBox});
    EXPECT_EQ(sharing, expected);
}

struct SharingCase {
    const char* name;
    int width, height, bytesPerPixel;
    bool shares;
};

class SharesAtlasTest : public ::testing::TestWithParam<SharingCase> {};

TEST_P(SharesAtlasTest, TakesSmallImagesWithAlphaAndSidesThatArePowersOfTwo) {
    const SharingCase& c = GetParam();
    EXPECT_EQ(SharesAtlas(c.width, c.height, c.bytesPerPixel), c.shares);
}

// These rows bound the rule: 64 by 64 with four bytes is accepted, 128 on either side is not, 48
// fails for not being a power of two, a zero side fails, and three bytes per pixel fails even at
// an accepted size.
INSTANTIATE_TEST_SUITE_P(Images, SharesAtlasTest,
                         ::testing::Values(SharingCase{"largest", 64, 64, 4, true},
                                           SharingCase{"one_texel", 1, 1, 4, true},
                                           SharingCase{"opaque", 64, 64, 3, false},
                                           SharingCase{"wider_than_the_largest", 128, 64, 4, false},
                                           SharingCase{"taller_than_the_largest", 32, 128, 4,
                                                       false},
                                           SharingCase{"side_not_a_power_of_two", 48, 64, 4, false},
                                           SharingCase{"no_texels", 0, 0, 4, false}),
                         RowName());

// Corvane's own: eleven standing and walking images, then the highlight.
std::vector<AtlasImage> CorvaneImages() {
    // Index 11 is the highlight, the only 64 by 64 entry, and the tests below rely on that index.
    std::vector<AtlasImage> images(11, AtlasImage{32, 64});
    images.push_back(AtlasImage{64, 64});
    return images;
}

// Treats the rectangles as half-open ranges, so boxes that only touch do not overlap: a at x 0
// with width 32 and b at x 32 give 32 < 32, which is false.
bool Overlap(AtlasPlace a, AtlasImage sa, AtlasPlace b, AtlasImage sb) {
    return a.x < b.x + sb.width && b.x < a.x + sa.width && a.y < b.y + sb.height &&
           b.y < a.y + sa.height;
}

TEST(AgentAtlasTest, CorvaneImagesEachSitInTheMiddleOfACellTwiceTheirLongerSide) {
    const std::vector<AtlasImage> images = CorvaneImages();
    // Twelve images in 128 cells (twice the longest side, 64) go four across and three down, so
    // the atlas is 512 wide and 384 tall, rounded up to 512. Image 0, 32 by 64, is centred at
    // ((128 - 32) / 2, (128 - 64) / 2) = (48, 32).
    const AtlasLayout layout = LayOutAtlas(images);
    EXPECT_EQ(layout.width, 512);
    EXPECT_EQ(layout.height, 512);
    EXPECT_EQ(layout.cellSide, 128);
    ASSERT_EQ(layout.places.size(), images.size());
    EXPECT_EQ(layout.places[0].x, 48);
    EXPECT_EQ(layout.places[0].y, 32);
    EXPECT_EQ(layout.places[11].x, 3 * 128 + 32);  // the highlight, last of the third row
    EXPECT_EQ(layout.places[11].y, 2 * 128 + 32);
    // Each unordered pair is checked once, and the streamed indices name the pair that collides.
    for (size_t i = 0; i < images.size(); ++i) {
        for (size_t j = i + 1; j < images.size(); ++j)
            EXPECT_FALSE(Overlap(layout.places[i], images[i], layout.places[j], images[j]))
                << i << " " << j;
    }
}

struct LayoutCase {
    const char* name;
    std::vector<AtlasImage> images;
    int width, height;  // 0: no layout
};

class AgentAtlasLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(AgentAtlasLayoutTest, SidesArePowersOfTwoAndEveryImageKeepsItsMarginInsideTheAtlas) {
    const LayoutCase& c = GetParam();
    const AtlasLayout layout = LayOutAtlas(c.images);
    EXPECT_EQ(layout.width, c.width);
    EXPECT_EQ(layout.height, c.height);
    // A rejected layout must report zero sides and an empty places vector together.
    if (c.width == 0) {
        EXPECT_TRUE(layout.places.empty());
        return;
    }
    EXPECT_TRUE(IsPowerOfTwo(layout.width) && IsPowerOfTwo(layout.height));
    ASSERT_EQ(layout.places.size(), c.images.size());
    for (size_t i = 0; i < c.images.size(); ++i) {
        const AtlasPlace p = layout.places[i];
        const AtlasImage s = c.images[i];
        // At least half the image's side of its repeat on every side, inside the atlas.
        EXPECT_GE(p.x, s.width / 2);
        EXPECT_GE(p.y, s.height / 2);
        EXPECT_LE(p.x + s.width + s.width / 2, layout.width);
        EXPECT_LE(p.y + s.height + s.height / 2, layout.height);
    }
}

// Each cell is twice the longer side: 16 gives 32, and 8 by 16 beside 16 by 8 share 32 cells side
// by side for 64 by 32. Five 4 by 4 images in 8 cells take four columns and two rows, 32 by 16. In
// these rows 2048 is the largest side accepted: one 1024 image fits, but a 2048 side or seventeen
// 512 cells do not.
INSTANTIATE_TEST_SUITE_P(
    Layouts, AgentAtlasLayoutTest,
    ::testing::Values(LayoutCase{"one_image", {{16, 16}}, 32, 32},
                      LayoutCase{"two_images_side_by_side", {{8, 16}, {16, 8}}, 64, 32},
                      LayoutCase{"five_images_take_four_columns",
                                 std::vector<AtlasImage>(5, {4, 4}), 32, 16},
                      LayoutCase{"one_pixel_images", std::vector<AtlasImage>(3, {1, 1}), 4, 4},
                      LayoutCase{"largest_that_fits", {{1024, 1024}}, 2048, 2048},
                      LayoutCase{"too_large", {{2048, 8}}, 0, 0},
                      LayoutCase{"too_many_to_fit", std::vector<AtlasImage>(17, {256, 256}), 0, 0},
                      LayoutCase{"side_not_a_power_of_two", {{32, 64}, {48, 64}}, 0, 0},
                      LayoutCase{"side_zero", {{0, 64}}, 0, 0}, LayoutCase{"no_images", {}, 0, 0}),
    RowName());

// A 4 by 2 image of three-byte pixels, each texel's red its column and green its row.
constexpr AtlasImage kSmall{4, 2};
// Pixels are row-major at three bytes each, and texel (x, y) is {x, y, 200}. The red and green of
// any atlas texel therefore tell which source texel was copied there.
std::vector<uint8_t> SmallPixels() {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < kSmall.height; ++y) {
        for (int x = 0; x < kSmall.width; ++x)
            pixels.insert(pixels.end(), {uint8_t(x), uint8_t(y), 200});
    }
    return pixels;
}

// Offset into a four-byte row-major buffer of `width` texels per row. Widening y to size_t keeps y
// * width from overflowing int on large atlases.
const uint8_t* Texel(const std::vector<uint8_t>& atlas, int width, int x, int y) {
    return atlas.data() + (static_cast<size_t>(y) * width + x) * 4;
}

TEST(AgentAtlasTest, TheCellAroundAnImageRepeatsItAndThreeBytePixelsTurnOpaque) {
    const std::vector<AtlasImage> images{kSmall, kSmall};
    const AtlasLayout layout = LayOutAtlas(images);
    // Every byte starts at 7, a value no copied texel has here (red 0 to 3, green 0 to 1, blue
    // 200, alpha 255), so untouched texels can be told apart.
    std::vector<uint8_t> atlas(static_cast<size_t>(layout.width) * layout.height * 4, 7);
    const std::vector<uint8_t> pixels = SmallPixels();
    // Index 1 picks the second cell, and 3 is the source's bytes per pixel, so the missing alpha
    // must come out as 255.
    FillAtlasCell(layout, 1, kSmall, pixels.data(), 3, atlas.data());
    const AtlasPlace p = layout.places[1];
    // The whole cell, not just the image's rectangle, must hold the image. Offsets from the
    // image's place are wrapped by the image's size, so texels left of or above p repeat the
    // image's far columns and rows.
    for (int y = 0; y < layout.cellSide; ++y) {
        for (int x = layout.cellSide; x < 2 * layout.cellSide; ++x) {
            const uint8_t* texel = Texel(atlas, layout.width, x, y);
            EXPECT_EQ(texel[0], Wrapped(x - p.x, kSmall.width)) << x << "," << y;
            EXPECT_EQ(texel[1], Wrapped(y - p.y, kSmall.height)) << x << "," << y;
            EXPECT_EQ(texel[2], 200);
            EXPECT_EQ(texel[3], 255);
        }
    }
    // The other cell is left as it was.
    EXPECT_EQ(Texel(atlas, layout.width, 0, 0)[0], 7);
    EXPECT_EQ(Texel(atlas, layout.width, layout.cellSide - 1, layout.cellSide - 1)[3], 7);
}

TEST(AgentAtlasTest, AHalvedImageAveragesEachBlockOfTwoByTwoRoundedToTheNearest) {
    // 4 by 2 texels; channel c of texel (x, y) is 10 x + 100 y + c, but for two odd ones.
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            for (int c = 0; c < 4; ++c) rgba.push_back(uint8_t(10 * x + 100 * y + c));
        }
    }
    // Index (1 * 4 + 3) * 4 + 3 = 31 is texel (3, 1)'s alpha. Changing it from 133 to 254 makes
    // its block's sum 433, not a multiple of four, which exercises the rounding.
    rgba[(1 * 4 + 3) * 4 + 3] = 254;  // texel (3, 1), alpha
    // A 4 by 2 image halves to 2 by 1, and each output channel is (sum of four + 2) / 4 in
    // integers, e.g. half[0] = 222 / 4 = 55.
    const std::vector<uint8_t> half = HalvedImage(rgba, 4, 2);
    ASSERT_EQ(half.size(), 2u * 1 * 4);
    EXPECT_EQ(half[0], (0 + 10 + 100 + 110 + 2) / 4);
    EXPECT_EQ(half[3], (3 + 13 + 103 + 113 + 2) / 4);
    EXPECT_EQ(half[4], (20 + 30 + 120 + 130 + 2) / 4);
    EXPECT_EQ(half[7], (23 + 33 + 123 + 254 + 2) / 4);  // 108.25 rounds down
    // A side of one stays one; the other halves.
    const std::vector<uint8_t> column = HalvedImage(HalvedImage(rgba, 4, 2), 2, 1);
    ASSERT_EQ(column.size(), 4u);
    EXPECT_EQ(column[0], (half[0] + half[4] + half[0] + half[4] + 2) / 4);
}

struct LevelCase {
    const char* name;
    double alongWidth, alongHeight;  // texels to a pixel
    double angle;                    // degrees
    int level;
};

class MipmapLevelTest : public ::testing::TestWithParam<LevelCase> {};

// The rows put level boundaries between 1.41 and 1.42 and between 2.82 and 2.83, around √2 and
// 2√2. Level n thus reaches up to about 2^(n + 0.5) texels a pixel, the base-two logarithm rounded
// to the nearest. At 90 degrees the width and height steps swap roles.
TEST_P(MipmapLevelTest, IsTheLevelNearestTheLongerTexelStepOfAPixel) {
    const LevelCase& c = GetParam();
    EXPECT_EQ(MipmapLevel(c.alongWidth, c.alongHeight, c.angle), c.level);
}

// Corvane's sprites: 32 by 64 texels, 0.99 of them over 0.12 by 0.2 world units, at 154.5 window
// pixels to a unit; its highlight: 64 by 64 over 0.2 by 0.2.
constexpr double kSpriteAlongWidth = 0.99 * 32 / (0.12 * 154.5);
constexpr double kSpriteAlongHeight = 0.99 * 64 / (0.2 * 154.5);
constexpr double kHighlightAlong = 64 / (0.2 * 154.5);

INSTANTIATE_TEST_SUITE_P(
    Levels, MipmapLevelTest,
    ::testing::Values(
        LevelCase{"magnified", 0.5, 0.5, 0, 0}, LevelCase{"texel_a_pixel", 1, 1, 0, 0},
        LevelCase{"just_under_the_first_boundary", 1.41, 1.41, 0, 0},
        LevelCase{"just_over_the_first_boundary", 1.42, 1.42, 0, 1},
        LevelCase{"two_texels_a_pixel", 2, 2, 0, 1},
        LevelCase{"just_under_the_second_boundary", 2.82, 2.82, 0, 1},
        LevelCase{"just_over_the_second_boundary", 2.83, 2.83, 0, 2},
        LevelCase{"the_longer_step_decides", 0.6, 2.9, 0, 2},
        LevelCase{"turned_a_quarter_the_steps_swap", 2.9, 0.6, 90, 2},
        LevelCase{"turned_an_eighth_each_axis_mixes_both", 1.6, 1.6, 45, 1},
        LevelCase{"highlight", kHighlightAlong, kHighlightAlong, 0, 1},
        LevelCase{"sprite_unturned", kSpriteAlongWidth, kSpriteAlongHeight, 0, 1},
        LevelCase{"sprite_turned_an_eighth", kSpriteAlongWidth, kSpriteAlongHeight, 45, 1},
        LevelCase{"sprite_turned_a_quarter", kSpriteAlongWidth, kSpriteAlongHeight, 90, 1},
        LevelCase{"sprite_turned_back", kSpriteAlongWidth, kSpriteAlongHeight, -150, 1}),
    RowName());

TEST(AgentAtlasTest, TextureCoordinatesFromZeroToOneSpanTheImageInTheAtlas) {
    const std::vector<AtlasImage> images = CorvaneImages();
    const AtlasLayout layout = LayOutAtlas(images);
    // Image 11 sits at (3·128 + 32, 2·128 + 32) = (416, 288). Coordinate (0, 0) maps there and (1,
    // 1) to 64 texels further, each divided by the 512 side.
    const AtlasCoordinates first = AtlasCoordinatesOf(layout, 11, images[11], 0, 0);
    const AtlasCoordinates last = AtlasCoordinatesOf(layout, 11, images[11], 1, 1);
    EXPECT_FLOAT_EQ(first.u, 416.0f / 512);
    EXPECT_FLOAT_EQ(first.v, 288.0f / 512);
    EXPECT_FLOAT_EQ(last.u, 480.0f / 512);
    EXPECT_FLOAT_EQ(last.v, 352.0f / 512);
    // Image 3 is column 3 of row 0, placed at (432, 32). Here u = 0.5 lands 16 texels in and v =
    // 0.99 lands 0.99·64 down, with v growing in the same direction as the atlas rows.
    const AtlasCoordinates sprite = AtlasCoordinatesOf(layout, 3, images[3], 0.5f, 0.99f);
    EXPECT_FLOAT_EQ(sprite.u, (3 * 128 + 48 + 16.0f) / 512);
    EXPECT_FLOAT_EQ(sprite.v, (32 + 0.99f * 64) / 512);
}

}  // namespace
