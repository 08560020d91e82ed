// The part of an agent's image that can colour a pixel: the box around every texel that is not
// wholly transparent, with a margin for the texels that filtering reads beside it. The page draws
// each agent's images as these boxes instead of whole quads: the pixels left out would have been
// blended with alpha 0, which leaves them as they were, and the rasteriser, whose time grows with
// the pixels it blends, has fewer to do (a walking image keeps about two thirds of its quad). A
// box, not a tighter outline: each triangle costs the rasteriser about as much as a few hundred
// pixels, so cutting the corners off cost more than it saved. Computed without a GL context, so
// the tests can check it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Agents' images are drawn about this many pixels on their longer side.
constexpr int kAgentImagePixels = 32;

// Texels around a visible one that filtering may read for a pixel it colours. An image drawn at
// two texels a pixel is sampled from its mipmap level of half its size, whose bilinear filter
// reads texels of the image up to 2.5 from the sample point: 2 texels from the one under it. Twice
// that, in case the level is chosen a little early or late.
constexpr int OutlineMargin(int width, int height) {
    const int texelsPerPixel = std::max(1, std::max(width, height) / kAgentImagePixels);
    return 2 * texelsPerPixel;
}

// In texel units of the image; empty when xMin is not below xMax.
struct TexelBox {
    float xMin, xMax, yMin, yMax;
};

constexpr bool IsEmpty(const TexelBox& box) {
    return !(box.xMin < box.xMax && box.yMin < box.yMax);
}

// The texels within `margin` of a texel of alpha above 0, the image repeating past its edges as its
// texture does, as squares inside the box. Pixels of three bytes are opaque.
inline TexelBox VisibleBox(int width, int height, const uint8_t* pixels, int bytesPerPixel,
                           int margin) {
    std::vector<uint8_t> reached(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            if (bytesPerPixel == 4 && pixels[i * 4 + 3] == 0) continue;
            for (int dy = -margin; dy <= margin; ++dy) {
                for (int dx = -margin; dx <= margin; ++dx) {
                    const int rx = ((x + dx) % width + width) % width;
                    const int ry = ((y + dy) % height + height) % height;
                    reached[static_cast<size_t>(ry) * width + rx] = 1;
                }
            }
        }
    }
    TexelBox box{static_cast<float>(width), 0, static_cast<float>(height), 0};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!reached[static_cast<size_t>(y) * width + x]) continue;
            box.xMin = std::min(box.xMin, static_cast<float>(x));
            box.xMax = std::max(box.xMax, static_cast<float>(x + 1));
            box.yMin = std::min(box.yMin, static_cast<float>(y));
            box.yMax = std::max(box.yMax, static_cast<float>(y + 1));
        }
    }
    return box;
}

// The part of the box inside [0, width] × [0, height].
constexpr TexelBox ClippedBox(const TexelBox& box, float width, float height) {
    return TexelBox{std::max(box.xMin, 0.0f), std::min(box.xMax, width), std::max(box.yMin, 0.0f),
                    std::min(box.yMax, height)};
}
