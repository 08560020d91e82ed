// Which images share the page's one texture of small cut-outs (SharesAtlas), so that every agent
// of a frame is drawn from it in one draw; where they lie in it, and which of their mipmap levels a
// drawing samples. Computed without a GL context, so the tests can check it.
//
// The texture holds the levels of each image that the page samples (HalvedImage), each in a
// square cell of its own, twice the longest side of them all, in the middle, with the rest of the
// cell repeating it in every direction: the filter's texels past a level's edge are then those the
// repeat wrap of a texture of its own would give. A drawing reads one level, chosen for it as GL
// would choose (MipmapLevel), so the texture has no mipmaps and the rasteriser no level to choose
// for each pixel.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "world/vec2.h"

// Texels on each side that every WebGL implementation can take in one texture.
constexpr int kAtlasMaxSide = 2048;

struct AtlasImage {
    int width, height;  // texels, each a power of two
};

struct AtlasPlace {
    int x, y;  // the texel of the atlas where the image's first texel lies
};

struct AtlasLayout {
    int width = 0, height = 0;  // texels, powers of two; 0 when the images do not fit
    int cellSide = 0;           // texels
    int columns = 0;
    std::vector<AtlasPlace> places;  // one per image, in the order given
};

constexpr bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// The longest side of an image that shares the atlas.
constexpr int kAtlasImageMaxSide = 64;  // texels

// Whether an image shares the atlas, told from the image alone: a small cut-out, drawn over the
// scene and often. Its alpha channel (four bytes a texel) marks it as drawn over what lies beneath,
// with texels left out, which the atlas's drawings skip (agent_outline.h); the grounds, the
// obstacles and the buttons are opaque. Its sides, no longer than kAtlasImageMaxSide, keep the
// atlas's cells small, twice the longest side of them all, and such an image is drawn near its own
// size, from the few levels the atlas keeps, not stretched across the scene as the preview of an
// obstacle is (128 texels). LayOutAtlas needs sides that are powers of two: an image with others
// keeps its own texture rather than leave the atlas without a layout. Corvane's: the agents'
// standing and walking images, the highlight beneath a selected agent, the goal marker, and the
// colour of the selection box, which is drawn only as an outline, from its own texture.
constexpr bool SharesAtlas(int width, int height, int bytesPerPixel) {
    return bytesPerPixel == 4 && IsPowerOfTwo(width) && IsPowerOfTwo(height) &&
           width <= kAtlasImageMaxSide && height <= kAtlasImageMaxSide;
}

constexpr int PowerOfTwoAtLeast(int n) {
    int p = 1;
    while (p < n) p *= 2;
    return p;
}

// Cells row by row, as many columns as the smallest power of two whose square holds them all. No
// layout (width 0) when a side is not a power of two, or the atlas would pass the largest side.
inline AtlasLayout LayOutAtlas(const std::vector<AtlasImage>& images) {
    AtlasLayout layout;
    if (images.empty()) return layout;
    int longest = 0;
    for (const AtlasImage& image : images) {
        if (!IsPowerOfTwo(image.width) || !IsPowerOfTwo(image.height)) return layout;
        longest = image.width > longest ? image.width : longest;
        longest = image.height > longest ? image.height : longest;
    }
    if (longest > kAtlasMaxSide / 2) return layout;
    const int count = static_cast<int>(images.size());
    int columns = 1;
    while (columns * columns < count) columns *= 2;
    const int rows = PowerOfTwoAtLeast((count + columns - 1) / columns);
    const int cellSide = 2 * longest;
    if (static_cast<int64_t>(columns) * cellSide > kAtlasMaxSide ||
        static_cast<int64_t>(rows) * cellSide > kAtlasMaxSide)
        return layout;
    layout.width = columns * cellSide;
    layout.height = rows * cellSide;
    layout.cellSide = cellSide;
    layout.columns = columns;
    for (int i = 0; i < count; ++i) {
        layout.places.push_back(
            AtlasPlace{(i % columns) * cellSide + (cellSide - images[i].width) / 2,
                       (i / columns) * cellSide + (cellSide - images[i].height) / 2});
    }
    return layout;
}

// The offset from an image's first texel, taken into the image as its repeat does.
constexpr int Wrapped(int offset, int side) { return ((offset % side) + side) % side; }

// Writes image `index` into its cell of `atlas` (layout.width × layout.height red-first texels of
// four bytes, rows in the image's order): the image in the middle, its repeat around it. Pixels of
// three bytes become opaque.
inline void FillAtlasCell(const AtlasLayout& layout, size_t index, const AtlasImage& image,
                          const uint8_t* pixels, int bytesPerPixel, uint8_t* atlas) {
    const AtlasPlace place = layout.places[index];
    const int cellX = place.x - (layout.cellSide - image.width) / 2;
    const int cellY = place.y - (layout.cellSide - image.height) / 2;
    for (int y = cellY; y < cellY + layout.cellSide; ++y) {
        const int row = Wrapped(y - place.y, image.height);
        for (int x = cellX; x < cellX + layout.cellSide; ++x) {
            const int column = Wrapped(x - place.x, image.width);
            const uint8_t* from =
                pixels + (static_cast<size_t>(row) * image.width + column) * bytesPerPixel;
            uint8_t* to = atlas + (static_cast<size_t>(y) * layout.width + x) * 4;
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = bytesPerPixel == 4 ? from[3] : 255;
        }
    }
}

// The atlas coordinates of the image's own texture coordinates (s, t): 0 to 1 spans the image.
struct AtlasCoordinates {
    float u, v;
};

inline AtlasCoordinates AtlasCoordinatesOf(const AtlasLayout& layout, size_t index,
                                           const AtlasImage& image, float s, float t) {
    const AtlasPlace place = layout.places[index];
    return AtlasCoordinates{(static_cast<float>(place.x) + s * static_cast<float>(image.width)) /
                                static_cast<float>(layout.width),
                            (static_cast<float>(place.y) + t * static_cast<float>(image.height)) /
                                static_cast<float>(layout.height)};
}

// The image at half its size (a side of 1 stays 1), each texel the mean of the block of two by
// two it covers, rounded to the nearest: the next level of its mipmaps. Texels of four bytes.
inline std::vector<uint8_t> HalvedImage(const std::vector<uint8_t>& rgba, int width, int height) {
    const int halfWidth = std::max(1, width / 2);
    const int halfHeight = std::max(1, height / 2);
    std::vector<uint8_t> half(static_cast<size_t>(halfWidth) * halfHeight * 4);
    const auto at = [&](int x, int y, int channel) {
        return static_cast<int>(rgba[(static_cast<size_t>(y) * width + x) * 4 + channel]);
    };
    for (int y = 0; y < halfHeight; ++y) {
        const int y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
        for (int x = 0; x < halfWidth; ++x) {
            const int x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
            for (int channel = 0; channel < 4; ++channel) {
                const int sum = at(x0, y0, channel) + at(x1, y0, channel) + at(x0, y1, channel) +
                                at(x1, y1, channel);
                half[(static_cast<size_t>(y) * halfWidth + x) * 4 + channel] =
                    static_cast<uint8_t>((sum + 2) / 4);
            }
        }
    }
    return half;
}

// The mipmap level that GL's nearest-level filtering samples for an image drawn with
// `alongWidth` texels to a pixel along its width and `alongHeight` along its height, turned by
// `angleDegrees` on the screen: from the longer of the texel steps of a pixel across and a pixel
// down, λ = log2 of it, the level ceil(λ + 1/2) - 1, and level 0 from λ = 1/2 down (magnified
// too, where the linear filter of level 0 serves as well).
inline int MipmapLevel(double alongWidth, double alongHeight, double angleDegrees) {
    const double radians = angleDegrees * kRadiansPerDegree;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double across = std::hypot(alongWidth * c, alongHeight * s);
    const double down = std::hypot(alongWidth * s, alongHeight * c);
    const double lambda = std::log2(std::max(across, down));
    if (!(lambda > 0.5)) return 0;
    return static_cast<int>(std::ceil(lambda + 0.5)) - 1;
}
