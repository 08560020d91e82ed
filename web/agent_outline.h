// The part of an agent's image that can colour a pixel: a convex outline around every texel that
// is not wholly transparent, with a margin for the texels that filtering reads beside it. The page
// draws each agent's images as these outlines instead of whole quads: the pixels left out would
// have been blended with alpha 0, which leaves them as they were, and the rasteriser, whose time
// grows with the pixels it blends, has a third fewer to do. Computed without a GL context, so the
// tests can check it.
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

// Bounds of an octagon in texel units: x, y, x + y and x - y each between a least and a greatest
// value. Empty (least above greatest) for an image with nothing visible.
struct Octagon {
    float xMin, xMax, yMin, yMax, sumMin, sumMax, differenceMin, differenceMax;
};

// Every texel within `margin` of a texel of alpha above 0 (the image repeats past its edges, as
// its texture does), as texel squares, inside the octagon. Pixels of three bytes are opaque.
inline Octagon OutlineOf(int width, int height, const uint8_t* pixels, int bytesPerPixel,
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
    Octagon o{1e9f, -1e9f, 1e9f, -1e9f, 1e9f, -1e9f, 1e9f, -1e9f};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!reached[static_cast<size_t>(y) * width + x]) continue;
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            o.xMin = std::min(o.xMin, fx);
            o.xMax = std::max(o.xMax, fx + 1);
            o.yMin = std::min(o.yMin, fy);
            o.yMax = std::max(o.yMax, fy + 1);
            o.sumMin = std::min(o.sumMin, fx + fy);
            o.sumMax = std::max(o.sumMax, fx + fy + 2);
            o.differenceMin = std::min(o.differenceMin, fx - fy - 1);
            o.differenceMax = std::max(o.differenceMax, fx - fy + 1);
        }
    }
    return o;
}

struct TexelPoint {
    float x, y;
};

// The convex polygon of the points of [0, width] × [0, height] inside the octagon,
// counter-clockwise; no points when they make no area.
inline std::vector<TexelPoint> ClippedOutline(const Octagon& o, float width, float height) {
    std::vector<TexelPoint> polygon{{0, 0}, {width, 0}, {width, height}, {0, height}};
    // Each bound as a x + b y <= c.
    const struct {
        float a, b, c;
    } halfPlanes[8] = {
        {-1, 0, -o.xMin},    {1, 0, o.xMax},   {0, -1, -o.yMin},          {0, 1, o.yMax},
        {-1, -1, -o.sumMin}, {1, 1, o.sumMax}, {-1, 1, -o.differenceMin}, {1, -1, o.differenceMax}};
    for (const auto& h : halfPlanes) {
        std::vector<TexelPoint> kept;
        for (size_t i = 0; i < polygon.size(); ++i) {
            const TexelPoint p = polygon[i];
            const TexelPoint q = polygon[(i + 1) % polygon.size()];
            const float ep = h.a * p.x + h.b * p.y - h.c;
            const float eq = h.a * q.x + h.b * q.y - h.c;
            if (ep <= 0) kept.push_back(p);
            if ((ep < 0 && eq > 0) || (ep > 0 && eq < 0)) {
                const float t = ep / (ep - eq);
                kept.push_back(TexelPoint{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
            }
        }
        polygon = std::move(kept);
        if (polygon.size() < 3) return {};
    }
    return polygon;
}
