// The outlines the page draws agents' images as: every texel that filtering may read for a
// visible texel lies inside, and what lies outside is transparent. The page tests check the
// drawing on real pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/tga.h"
#include "tests/support/row_name.h"
#include "web/agent_outline.h"

namespace {

// Whether the point lies inside or on the convex counter-clockwise polygon.
bool Inside(const std::vector<TexelPoint>& polygon, float x, float y) {
    for (size_t i = 0; i < polygon.size(); ++i) {
        const TexelPoint p = polygon[i];
        const TexelPoint q = polygon[(i + 1) % polygon.size()];
        if ((q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x) < -1e-4f) return false;
    }
    return true;
}

bool Visible(const std::vector<uint8_t>& rgba, int width, int x, int y) {
    return rgba[(static_cast<size_t>(y) * width + x) * 4 + 3] != 0;
}

// Every texel square within `margin` of a visible texel, the image repeated past its edges, lies
// inside the polygon, as far as the polygon's [0, width] × [0, height] reaches.
void ExpectMarginsInside(const std::vector<uint8_t>& rgba, int width, int height, int margin,
                         const std::vector<TexelPoint>& polygon) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!Visible(rgba, width, x, y)) continue;
            for (int dy = -margin; dy <= margin; ++dy) {
                for (int dx = -margin; dx <= margin; ++dx) {
                    const int rx = ((x + dx) % width + width) % width;
                    const int ry = ((y + dy) % height + height) % height;
                    for (const auto& corner :
                         {TexelPoint{0, 0}, TexelPoint{1, 0}, TexelPoint{1, 1}, TexelPoint{0, 1}})
                        ASSERT_TRUE(Inside(polygon, rx + corner.x, ry + corner.y))
                            << "texel " << rx << "," << ry << " near visible " << x << "," << y;
                }
            }
        }
    }
}

float Area(const std::vector<TexelPoint>& polygon) {
    float twice = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const TexelPoint p = polygon[i];
        const TexelPoint q = polygon[(i + 1) % polygon.size()];
        twice += p.x * q.y - q.x * p.y;
    }
    return twice / 2;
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

TEST(AgentOutlineTest, ADotGetsAnOctagonItsMarginAroundAndNoMore) {
    const std::vector<uint8_t> rgba = Image16([](int x, int y) { return x == 7 && y == 8; });
    const Octagon o = OutlineOf(16, 16, rgba.data(), 4, 2);
    EXPECT_EQ(o.xMin, 5);
    EXPECT_EQ(o.xMax, 10);
    EXPECT_EQ(o.yMin, 6);
    EXPECT_EQ(o.yMax, 11);
    const std::vector<TexelPoint> polygon = ClippedOutline(o, 16, 16);
    ExpectMarginsInside(rgba, 16, 16, 2, polygon);
    // The corner texels of the 5 by 5 square are reached too, so no corner is cut.
    EXPECT_FLOAT_EQ(Area(polygon), 25);
}

TEST(AgentOutlineTest, ADiagonalStrokeLosesTheCornersAwayFromIt) {
    const std::vector<uint8_t> rgba =
        Image16([](int x, int y) { return x == y && x >= 4 && x < 12; });
    const std::vector<TexelPoint> polygon =
        ClippedOutline(OutlineOf(16, 16, rgba.data(), 4, 1), 16, 16);
    ExpectMarginsInside(rgba, 16, 16, 1, polygon);
    EXPECT_FALSE(Inside(polygon, 4.5f, 11.5f));  // beside the stroke's middle, far from it
    // The 10 by 10 box of the reached texels, less two corners whose legs are 7 texels long.
    EXPECT_FLOAT_EQ(Area(polygon), 10 * 10 - 2 * (7 * 7 / 2.0f));
}

TEST(AgentOutlineTest, VisibleTexelsAtAnEdgeReachTheOtherEdgeAsTheRepeatDoes) {
    const std::vector<uint8_t> rgba = Image16([](int x, int y) { return x == 15 && y == 8; });
    const std::vector<TexelPoint> polygon =
        ClippedOutline(OutlineOf(16, 16, rgba.data(), 4, 2), 16, 16);
    ExpectMarginsInside(rgba, 16, 16, 2, polygon);
    EXPECT_TRUE(Inside(polygon, 0.5f, 8.5f));
}

TEST(AgentOutlineTest, AnImageWithoutAlphaOrWithNothingVisible) {
    const std::vector<uint8_t> rgb(16 * 16 * 3, 0);
    EXPECT_FLOAT_EQ(Area(ClippedOutline(OutlineOf(16, 16, rgb.data(), 3, 2), 16, 16)), 256);
    const std::vector<uint8_t> clear = Image16([](int, int) { return false; });
    EXPECT_TRUE(ClippedOutline(OutlineOf(16, 16, clear.data(), 4, 2), 16, 16).empty());
}

TEST(AgentOutlineTest, TheExtentDrawnClipsTheOutline) {
    const std::vector<uint8_t> rgba = Image16([](int, int) { return true; });
    const std::vector<TexelPoint> polygon =
        ClippedOutline(OutlineOf(16, 16, rgba.data(), 4, 2), 15.84f, 15.84f);
    EXPECT_FLOAT_EQ(Area(polygon), 15.84f * 15.84f);
}

// Corvane's own images: each outline holds every texel filtering may read, and leaves out a part.
struct ImageCase {
    const char* name;
    const char* path;
    float extent;      // as drawn
    float atMostArea;  // share of the image's area the outline may keep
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
    const std::vector<TexelPoint> polygon = ClippedOutline(
        OutlineOf(width, height, rgba.data(), 4, margin), c.extent * width, c.extent * height);
    // Within the extent drawn: clip the squares checked to it by growing the polygon's box.
    std::vector<TexelPoint> reaching = polygon;
    for (TexelPoint& p : reaching) {
        if (p.x >= c.extent * width - 1e-3f) p.x = static_cast<float>(width);
        if (p.y >= c.extent * height - 1e-3f) p.y = static_cast<float>(height);
    }
    ExpectMarginsInside(rgba, width, height, margin, reaching);
    EXPECT_LE(Area(polygon), c.atMostArea * width * height);
}

INSTANTIATE_TEST_SUITE_P(
    CorvaneImages, AgentOutlineImageTest,
    ::testing::Values(ImageCase{"standing", "imagens/agente/00.tga", 0.99f, 0.6f},
                      ImageCase{"walking_5", "imagens/agente/05.tga", 0.99f, 0.7f},
                      ImageCase{"walking_10", "imagens/agente/10.tga", 0.99f, 0.9f},
                      ImageCase{"highlight", "imagens/highlight.tga", 1.0f, 0.95f}),
    RowName());

}  // namespace
