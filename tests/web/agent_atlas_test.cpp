// The page's one texture of the agents' images: where each image lies, what surrounds it, and
// that its mipmaps stay its own. The page tests check the drawing on real pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/row_name.h"
#include "web/agent_atlas.h"

namespace {

// Corvane's own: eleven standing and walking images, then the highlight.
std::vector<AtlasImage> CorvaneImages() {
    std::vector<AtlasImage> images(11, AtlasImage{32, 64});
    images.push_back(AtlasImage{64, 64});
    return images;
}

bool Overlap(AtlasPlace a, AtlasImage sa, AtlasPlace b, AtlasImage sb) {
    return a.x < b.x + sb.width && b.x < a.x + sa.width && a.y < b.y + sb.height &&
           b.y < a.y + sa.height;
}

TEST(AgentAtlasTest, CorvaneImagesEachSitInTheMiddleOfACellTwiceTheirLongerSide) {
    const std::vector<AtlasImage> images = CorvaneImages();
    const AtlasLayout layout = LayOutAtlas(images);
    EXPECT_EQ(layout.width, 512);
    EXPECT_EQ(layout.height, 512);
    EXPECT_EQ(layout.cellSide, 128);
    ASSERT_EQ(layout.places.size(), images.size());
    EXPECT_EQ(layout.places[0].x, 48);
    EXPECT_EQ(layout.places[0].y, 32);
    EXPECT_EQ(layout.places[11].x, 3 * 128 + 32);  // the highlight, last of the third row
    EXPECT_EQ(layout.places[11].y, 2 * 128 + 32);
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
    if (c.width == 0) {
        EXPECT_TRUE(layout.places.empty());
        return;
    }
    EXPECT_TRUE(IsPowerOfTwo(layout.width) && IsPowerOfTwo(layout.height));
    ASSERT_EQ(layout.places.size(), c.images.size());
    for (size_t i = 0; i < c.images.size(); ++i) {
        const AtlasPlace p = layout.places[i];
        const AtlasImage s = c.images[i];
        // At least half the image's side of its repeat on every side, inside the atlas, and the
        // image's first texel on a multiple of half its side, so mipmap blocks align with it.
        EXPECT_GE(p.x, s.width / 2);
        EXPECT_GE(p.y, s.height / 2);
        EXPECT_LE(p.x + s.width + s.width / 2, layout.width);
        EXPECT_LE(p.y + s.height + s.height / 2, layout.height);
        EXPECT_EQ(p.x % (s.width / 2 > 0 ? s.width / 2 : 1), 0);
        EXPECT_EQ(p.y % (s.height / 2 > 0 ? s.height / 2 : 1), 0);
    }
}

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
std::vector<uint8_t> SmallPixels() {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < kSmall.height; ++y) {
        for (int x = 0; x < kSmall.width; ++x)
            pixels.insert(pixels.end(), {uint8_t(x), uint8_t(y), 200});
    }
    return pixels;
}

const uint8_t* Texel(const std::vector<uint8_t>& atlas, int width, int x, int y) {
    return atlas.data() + (static_cast<size_t>(y) * width + x) * 4;
}

TEST(AgentAtlasTest, TheCellAroundAnImageRepeatsItAndThreeBytePixelsTurnOpaque) {
    const std::vector<AtlasImage> images{kSmall, kSmall};
    const AtlasLayout layout = LayOutAtlas(images);
    std::vector<uint8_t> atlas(static_cast<size_t>(layout.width) * layout.height * 4, 7);
    const std::vector<uint8_t> pixels = SmallPixels();
    FillAtlasCell(layout, 1, kSmall, pixels.data(), 3, atlas.data());
    const AtlasPlace p = layout.places[1];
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

// One mipmap level down: each texel the mean of an aligned 2 by 2 block, of one channel.
std::vector<int> HalfLevel(const std::vector<int>& texels, int width, int height) {
    std::vector<int> half;
    for (int y = 0; y < height; y += 2) {
        for (int x = 0; x < width; x += 2) {
            half.push_back((texels[y * width + x] + texels[y * width + x + 1] +
                            texels[(y + 1) * width + x] + texels[(y + 1) * width + x + 1]) /
                           4);
        }
    }
    return half;
}

TEST(AgentAtlasTest, EachMipmapLevelOfTheImageInTheAtlasIsItsOwnLevelWithItsRepeatAround) {
    // A 16 by 8 image of four-byte pixels whose alpha tells every texel apart.
    constexpr AtlasImage kImage{16, 8};
    std::vector<uint8_t> pixels;
    for (int i = 0; i < kImage.width * kImage.height; ++i)
        pixels.insert(pixels.end(), {0, 0, 0, uint8_t(i * 2)});
    const std::vector<AtlasImage> images{kImage, {4, 4}, {2, 2}};
    const AtlasLayout layout = LayOutAtlas(images);
    std::vector<uint8_t> atlas(static_cast<size_t>(layout.width) * layout.height * 4, 0);
    FillAtlasCell(layout, 0, kImage, pixels.data(), 4, atlas.data());

    std::vector<int> alone, inAtlas;
    for (size_t i = 3; i < pixels.size(); i += 4) alone.push_back(pixels[i]);
    for (size_t i = 3; i < atlas.size(); i += 4) inAtlas.push_back(atlas[i]);
    AtlasImage aloneSize = kImage;
    int atlasWidth = layout.width, atlasHeight = layout.height;
    AtlasPlace place = layout.places[0];
    // Down to the level where the image is two texels on its shorter side.
    for (int level = 1; aloneSize.width >= 4 && aloneSize.height >= 4; ++level) {
        alone = HalfLevel(alone, aloneSize.width, aloneSize.height);
        inAtlas = HalfLevel(inAtlas, atlasWidth, atlasHeight);
        aloneSize = AtlasImage{aloneSize.width / 2, aloneSize.height / 2};
        atlasWidth /= 2;
        atlasHeight /= 2;
        place = AtlasPlace{place.x / 2, place.y / 2};
        // The image's texels, and one texel past each edge, where the repeat wraps around.
        for (int y = -1; y <= aloneSize.height; ++y) {
            for (int x = -1; x <= aloneSize.width; ++x) {
                const int own = alone[Wrapped(y, aloneSize.height) * aloneSize.width +
                                      Wrapped(x, aloneSize.width)];
                EXPECT_EQ(inAtlas[(place.y + y) * atlasWidth + place.x + x], own)
                    << "level " << level << " at " << x << "," << y;
            }
        }
    }
}

TEST(AgentAtlasTest, TextureCoordinatesFromZeroToOneSpanTheImageInTheAtlas) {
    const std::vector<AtlasImage> images = CorvaneImages();
    const AtlasLayout layout = LayOutAtlas(images);
    const AtlasCoordinates first = AtlasCoordinatesOf(layout, 11, images[11], 0, 0);
    const AtlasCoordinates last = AtlasCoordinatesOf(layout, 11, images[11], 1, 1);
    EXPECT_FLOAT_EQ(first.u, 416.0f / 512);
    EXPECT_FLOAT_EQ(first.v, 288.0f / 512);
    EXPECT_FLOAT_EQ(last.u, 480.0f / 512);
    EXPECT_FLOAT_EQ(last.v, 352.0f / 512);
    const AtlasCoordinates sprite = AtlasCoordinatesOf(layout, 3, images[3], 0.5f, 0.99f);
    EXPECT_FLOAT_EQ(sprite.u, (3 * 128 + 48 + 16.0f) / 512);
    EXPECT_FLOAT_EQ(sprite.v, (32 + 0.99f * 64) / 512);
}

}  // namespace
