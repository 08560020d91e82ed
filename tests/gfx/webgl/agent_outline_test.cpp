// The boxes the page draws agents' images as: every texel that filtering may read for a visible
// texel lies inside, and what lies outside is transparent. The page tests check the drawing on
// real pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/tga.h"
#include "gfx/webgl/agent_outline.h"
#include "tests/support/row_name.h"

namespace {

bool Inside(const TexelBox& box, float x, float y) {
    return x >= box.xMin && x <= box.xMax && y >= box.yMin && y <= box.yMax;
}

bool Visible(const std::vector<uint8_t>& rgba, int width, int x, int y) {
    return rgba[(static_cast<size_t>(y) * width + x) * 4 + 3] != 0;
}

// Every texel square within `margin` of a visible texel, the image repeated past its edges, lies
// inside the box, as far as the box's [0, width] × [0, height] reaches.
void ExpectMarginsInside(const std::vector<uint8_t>& rgba, int width, int height, int margin,
                         const TexelBox& box) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!Visible(rgba, width, x, y)) continue;
            for (int dy = -margin; dy <= margin; ++dy) {
                for (int dx = -margin; dx <= margin; ++dx) {
                    const int rx = ((x + dx) % width + width) % width;
                    const int ry = ((y + dy) % height + height) % height;
                    ASSERT_TRUE(Inside(box, rx, ry) && Inside(box, rx + 1, ry + 1))
                        << "texel " << rx << "," << ry << " near visible " << x << "," << y;
                }
            }
        }
    }
}

float Area(const TexelBox& box) {
    return IsEmpty(box) ? 0 : (box.xMax - box.xMin) * (box.yMax - box.yMin);
}

// A 16 by 16 image, transparent but where `visible(x, y)` holds.
template <typename Visible>
std::vector<uint8_t> Image16(Visible visible) {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            rgba.insert(rgba.end(), {10, 20, 30, uint8_t(visible(x, y) ? 200 : 0)});
    }
    return rgba;
}

TEST(AgentOutlineTest, ADotGetsItsMarginAroundAndNoMore) {
    const std::vector<uint8_t> rgba = Image16([](int x, int y) { return x == 7 && y == 8; });
    const TexelBox box = VisibleBox(16, 16, rgba.data(), 4, 2);
    EXPECT_EQ(box.xMin, 5);
    EXPECT_EQ(box.xMax, 10);
    EXPECT_EQ(box.yMin, 6);
    EXPECT_EQ(box.yMax, 11);
    ExpectMarginsInside(rgba, 16, 16, 2, box);
}

TEST(AgentOutlineTest, TwoStrokesGetOneBoxAroundBoth) {
    const std::vector<uint8_t> rgba = Image16(
        [](int x, int y) { return (x == 4 && y >= 5 && y < 9) || (y == 10 && x >= 8 && x < 11); });
    const TexelBox box = VisibleBox(16, 16, rgba.data(), 4, 1);
    ExpectMarginsInside(rgba, 16, 16, 1, box);
    EXPECT_FLOAT_EQ(Area(box), (12 - 3) * (12 - 4));
}

TEST(AgentOutlineTest, VisibleTexelsAtAnEdgeReachTheOtherEdgeAsTheRepeatDoes) {
    const std::vector<uint8_t> rgba = Image16([](int x, int y) { return x == 15 && y == 8; });
    const TexelBox box = VisibleBox(16, 16, rgba.data(), 4, 2);
    ExpectMarginsInside(rgba, 16, 16, 2, box);
    EXPECT_TRUE(Inside(box, 0.5f, 8.5f));
}

TEST(AgentOutlineTest, AnImageWithoutAlphaOrWithNothingVisible) {
    const std::vector<uint8_t> rgb(16 * 16 * 3, 0);
    EXPECT_FLOAT_EQ(Area(VisibleBox(16, 16, rgb.data(), 3, 2)), 256);
    const std::vector<uint8_t> clear = Image16([](int, int) { return false; });
    EXPECT_TRUE(IsEmpty(VisibleBox(16, 16, clear.data(), 4, 2)));
}

TEST(AgentOutlineTest, TheExtentDrawnClipsTheBox) {
    const std::vector<uint8_t> rgba = Image16([](int x, int) { return x < 15; });
    const TexelBox box = ClippedBox(VisibleBox(16, 16, rgba.data(), 4, 0), 15.84f, 15.84f);
    EXPECT_FLOAT_EQ(box.xMax, 15);
    EXPECT_FLOAT_EQ(box.yMax, 15.84f);
    EXPECT_FLOAT_EQ(Area(box), 15 * 15.84f);
}

// Corvane's own images: each box holds every texel filtering may read, and leaves out a part.
struct ImageCase {
    const char* name;
    const char* path;
    float extent;      // as drawn
    float atMostArea;  // share of the image's area the box may keep
};

class AgentOutlineImageTest : public ::testing::TestWithParam<ImageCase> {};

TEST_P(AgentOutlineImageTest, HoldsEveryTexelWithinTheMarginOfAVisibleOne) {
    const ImageCase& c = GetParam();
    TgaImage* image = LoadTGA((std::string(CORVANE_SOURCE_DIR) + "/" + c.path).c_str());
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->bytesPerPixel, 4);
    const std::vector<uint8_t> rgba(image->pixels,
                                    image->pixels + image->width * image->height * 4);
    const int width = image->width, height = image->height;
    FreeTGA(image);
    const int margin = OutlineMargin(width, height);
    EXPECT_EQ(margin, 4);
    const TexelBox visible = VisibleBox(width, height, rgba.data(), 4, margin);
    ExpectMarginsInside(rgba, width, height, margin, visible);
    const TexelBox drawn = ClippedBox(visible, c.extent * width, c.extent * height);
    EXPECT_LE(Area(drawn), c.atMostArea * width * height);
}

INSTANTIATE_TEST_SUITE_P(
    CorvaneImages, AgentOutlineImageTest,
    ::testing::Values(ImageCase{"standing", "imagens/agente/00.tga", 0.99f, 0.5f},
                      ImageCase{"walking_5", "imagens/agente/05.tga", 0.99f, 0.65f},
                      ImageCase{"walking_10", "imagens/agente/10.tga", 0.99f, 0.85f},
                      ImageCase{"highlight", "imagens/highlight.tga", 1.0f, 1.0f}),
    RowName());

}  // namespace
