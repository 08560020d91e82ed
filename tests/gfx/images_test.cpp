// The committed images, read through the program's own reader: each in a form the program
// can load, and each fit for how the renderer draws it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gfx/slots.h"
#include "gfx/texture_paths.h"
#include "gfx/tga.h"
#include "gfx/webgl/agent_atlas.h"

namespace {

// Texels along each edge that must be clear: two at the full size are one at the half-size
// mipmap level the program shows sprites and marks at, so wrap-around filtering at the quad's
// edges picks up nothing.
constexpr int kClearBorder = 2;
constexpr double kLitBrighterBy = 64;  // median luma, 0 to 255, of a lit button over its unlit one

struct ImageDeleter {
    void operator()(TgaImage* image) const { FreeTGA(image); }
};
using Image = std::unique_ptr<TgaImage, ImageDeleter>;

Image LoadSlot(int slot) {
    return Image(LoadTGA((std::string(CORVANE_SOURCE_DIR) + "/" + kTexturePaths[slot]).c_str()));
}

const uint8_t* Texel(const TgaImage& image, int x, int y) {
    return image.pixels +
           (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) *
               static_cast<size_t>(image.bytesPerPixel);
}

// The brightness most of the picture has: the median luma, 0 to 255. A button's face covers
// most of it, so an icon drawn dark on a bright face does not count against the face.
double MedianLuma(const TgaImage& image) {
    std::vector<double> luma;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* t = Texel(image, x, y);
            luma.push_back(0.299 * t[0] + 0.587 * t[1] + 0.114 * t[2]);
        }
    std::nth_element(luma.begin(), luma.begin() + static_cast<std::ptrdiff_t>(luma.size() / 2),
                     luma.end());
    return luma[luma.size() / 2];
}

// Slots whose pictures need an alpha channel: sprites, marks, the preview and the box colour.
bool HasAlpha(int slot) {
    return slot < kSlotRunningBackground || slot == kSlotGoal || slot == kSlotObstaculoPreview ||
           slot == kSlotHighlight || slot == kSlotSelectionBox;
}

class EveryImageTest : public ::testing::TestWithParam<int> {};

TEST_P(EveryImageTest, LoadsWithPowerOfTwoSidesAndAlphaWhereItIsDrawnOverTheScene) {
    const int slot = GetParam();
    const Image image = LoadSlot(slot);
    ASSERT_NE(image, nullptr) << kTexturePaths[slot];
    // The browser build makes each mipmap chain with WebGL's glGenerateMipmap, which takes only
    // sides that are powers of two; it has no GLU to scale other sizes first.
    EXPECT_TRUE(IsPowerOfTwo(image->width)) << image->width;
    EXPECT_TRUE(IsPowerOfTwo(image->height)) << image->height;
    EXPECT_EQ(image->bytesPerPixel, HasAlpha(slot) ? 4 : 3);
}

INSTANTIATE_TEST_SUITE_P(Slots, EveryImageTest, ::testing::Range(0, kTextureSlots));

class ClearEdgedImageTest : public ::testing::TestWithParam<int> {};

TEST_P(ClearEdgedImageTest, IsClearAlongItsEdgesAndDrawnWithin) {
    const Image image = LoadSlot(GetParam());
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->bytesPerPixel, 4);
    int drawn = 0;  // texels more opaque than not
    int coveredEdge = 0;
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const uint8_t alpha = Texel(*image, x, y)[3];
            const bool edge = x < kClearBorder || y < kClearBorder ||
                              x >= image->width - kClearBorder || y >= image->height - kClearBorder;
            if (edge && alpha != 0) ++coveredEdge;
            if (alpha >= 128) ++drawn;
        }
    }
    EXPECT_EQ(coveredEdge, 0);
    EXPECT_GT(drawn, 0);
}

// The eleven sprites, the goal marker and the highlight.
INSTANTIATE_TEST_SUITE_P(Sprites, ClearEdgedImageTest,
                         ::testing::Range(kSlotStanding, kSlotWalkingEnd));
INSTANTIATE_TEST_SUITE_P(Marks, ClearEdgedImageTest, ::testing::Values(kSlotGoal, kSlotHighlight));

TEST(ImagesTest, WalkingImagesDifferFromStandingAndFromEachOther) {
    std::vector<Image> images;
    for (int slot = kSlotStanding; slot < kSlotWalkingEnd; ++slot) images.push_back(LoadSlot(slot));
    for (const Image& image : images) ASSERT_NE(image, nullptr);
    const size_t bytes =
        static_cast<size_t>(images[0]->width * images[0]->height * images[0]->bytesPerPixel);
    for (size_t i = 1; i < images.size(); ++i) {
        ASSERT_EQ(images[i]->width, images[0]->width);
        ASSERT_EQ(images[i]->height, images[0]->height);
        const Image& previous = images[i == 1 ? images.size() - 1 : i - 1];  // the cycle wraps
        EXPECT_NE(0, std::memcmp(images[i]->pixels, images[0]->pixels, bytes)) << "slot " << i;
        EXPECT_NE(0, std::memcmp(images[i]->pixels, previous->pixels, bytes)) << "slot " << i;
    }
}

TEST(ImagesTest, ObstaculoPreviewIsHalfTransparentAllOver) {
    const Image image = LoadSlot(kSlotObstaculoPreview);
    ASSERT_NE(image, nullptr);
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            const int alpha = Texel(*image, x, y)[3];
            ASSERT_TRUE(alpha >= 96 && alpha <= 160) << "texel " << x << ", " << y << ": " << alpha;
        }
}

// The selection box is a line loop that samples the texture only at its edges.
TEST(ImagesTest, SelectionBoxIsOneOpaqueColour) {
    const Image image = LoadSlot(kSlotSelectionBox);
    ASSERT_NE(image, nullptr);
    const uint8_t* first = Texel(*image, 0, 0);
    EXPECT_EQ(first[3], 255);
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            ASSERT_EQ(0, std::memcmp(Texel(*image, x, y), first, 4)) << "texel " << x << ", " << y;
}

TEST(ImagesTest, LitButtonsAreClearlyBrighterThanUnlitOnes) {
    for (int button = 1; button <= 3; ++button) {
        const Image lit = LoadSlot(ButtonSlot(button, 1));
        const Image unlit = LoadSlot(ButtonSlot(button, 0));
        ASSERT_NE(lit, nullptr);
        ASSERT_NE(unlit, nullptr);
        EXPECT_GT(MedianLuma(*lit), MedianLuma(*unlit) + kLitBrighterBy) << "button " << button;
    }
}

}  // namespace
