/*
 * Implements the drawing layer behind the image tools: shapes are signed-distance functions built
 * and combined here, and every fill goes through Paint, which supersamples each pixel on an 8 by 8
 * grid and composites the average over the canvas. Canvas pixels stay premultiplied from
 * MakeCanvas until PixelColour turns them back into straight colour. Noise comes from hashed
 * lattice values whose coordinates wrap to a period, so a tile's right edge matches its left.
 * Sine, cosine and e^x are summed from series in double precision.
 */
#include "tools/images/canvas.h"

#include <algorithm>
#include <cmath>
#include <utility>

constexpr int kSamplesPerSide = 8;  // samples per pixel along each axis: 64 per pixel
constexpr double kPi = 3.14159265358979323846;
constexpr float kDegreesToRadians = static_cast<float>(kPi / 180.0);
constexpr int kSineTerms = 12;  // Taylor terms after reduction to [−π, π]: error below 1e-12
constexpr int kExponentHalvings = 10;  // e^x = (e^(x / 1024))^1024
constexpr int kExponentTerms = 8;      // Taylor terms for the small remainder

namespace {

// Sample (sx, sy) sits at the centre of its sub-cell: with 8 per side, sx = 0 lands 1/16 into the
// pixel and sx = 7 lands 15/16 in. Row 0 maps to view.bottom, which matches the canvas's bottom-up
// rows.
Point SamplePoint(const View& view, const Canvas& canvas, int x, int y, int sx, int sy) {
    const float u = (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSamplesPerSide) /
                    static_cast<float>(canvas.width);
    const float v = (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSamplesPerSide) /
                    static_cast<float>(canvas.height);
    return {view.left + u * (view.right - view.left), view.bottom + v * (view.top - view.bottom)};
}

// Averages the premultiplied colour of every sample of every pixel and lays it over the canvas.
// With a shape, pixels whose centre lies clearly outside it are left alone without sampling.
void Paint(Canvas& canvas, const View& view, const Shape* shape, float grow,
           const Shader& premultipliedAt) {
    constexpr float kSampleWeight = 1.0f / (kSamplesPerSide * kSamplesPerSide);
    constexpr float kSkipMargin =
        1.5f;  // pixel half-diagonals: room for distances that are only close
    const float pixelW = (view.right - view.left) / static_cast<float>(canvas.width);
    const float pixelH = (view.top - view.bottom) / static_cast<float>(canvas.height);
    // A sample lies at most half a pixel diagonal from the pixel centre; the 1.5 margin leaves
    // slack for shapes whose distances are only approximate. For a 128-pixel canvas over 128
    // design units, the half diagonal is about 0.707 and reach is about 1.06.
    const float reach = kSkipMargin * 0.5f * Length({pixelW, pixelH});
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            const Point centre{view.left + (static_cast<float>(x) + 0.5f) * pixelW,
                               view.bottom + (static_cast<float>(y) + 0.5f) * pixelH};
            // Subtracting grow measures the distance to the fattened shape that FillShape actually
            // paints.
            if (shape != nullptr && (*shape)(centre)-grow > reach) continue;
            Colour sum{0, 0, 0, 0};
            for (int sy = 0; sy < kSamplesPerSide; ++sy) {
                for (int sx = 0; sx < kSamplesPerSide; ++sx) {
                    const Colour c = premultipliedAt(SamplePoint(view, canvas, x, y, sx, sy));
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b, sum.a + c.a};
                }
            }
            Colour& dst = canvas.pixels[static_cast<size_t>(y) * static_cast<size_t>(canvas.width) +
                                        static_cast<size_t>(x)];
            // Source-over with premultiplied colours: the result is src + dst * (1 - src alpha).
            // If 32 of 64 samples hit an opaque colour, the average alpha is 0.5, and half of the
            // old pixel is kept.
            const float keep = 1.0f - sum.a * kSampleWeight;
            dst = {sum.r * kSampleWeight + dst.r * keep, sum.g * kSampleWeight + dst.g * keep,
                   sum.b * kSampleWeight + dst.b * keep, sum.a * kSampleWeight + dst.a * keep};
        }
    }
}

Colour Premultiplied(Colour c) { return {c.r * c.a, c.g * c.a, c.b * c.a, c.a}; }

// Mixes the cell coordinates and the seed with multiplies and xor-shifts. Unsigned arithmetic
// makes the overflow wrap in a defined way, so the hash is the same on every build.
uint32_t HashCell(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^
                 seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

float CellValue(int x, int y, int period, uint32_t seed) {
    // Wraps negative cells as well: x = -1 with period 8 gives (-1 + 8) % 8 = 7. The lattice
    // therefore repeats every period cells in both directions.
    const int wx = ((x % period) + period) % period;
    const int wy = ((y % period) + period) % period;
    // Keeping the top 24 bits gives values a float holds exactly, in [0, 1).
    return static_cast<float>(HashCell(wx, wy, seed) >> 8) / static_cast<float>(1u << 24);
}

}  // namespace

// The fill is stored premultiplied, like every colour Paint later adds.
Canvas MakeCanvas(int width, int height, Colour fill) {
    return {width, height,
            std::vector<Colour>(static_cast<size_t>(width) * static_cast<size_t>(height),
                                Premultiplied(fill))};
}

void FillShape(Canvas& canvas, const View& view, const Shape& shape, Colour colour, float grow) {
    const Colour c = Premultiplied(colour);
    Paint(canvas, view, &shape, grow, [&](Point p) {
        return shape(p) <= grow ? c : Colour{0, 0, 0, 0};
    });
}

void FillShader(Canvas& canvas, const View& view, const Shader& shader) {
    Paint(canvas, view, nullptr, 0.0f, [&](Point p) { return Premultiplied(shader(p)); });
}

void FillShapeShaded(Canvas& canvas, const View& view, const Shape& shape, const Shader& shader) {
    Paint(canvas, view, &shape, 0.0f, [&](Point p) {
        return shape(p) <= 0.0f ? Premultiplied(shader(p)) : Colour{0, 0, 0, 0};
    });
}

// Undoes the premultiplication. A fully transparent pixel has no colour of its own, so it reports
// the matte with alpha 0.
Colour PixelColour(const Canvas& canvas, int x, int y, Colour matte) {
    const Colour c = canvas.pixels[static_cast<size_t>(y) * static_cast<size_t>(canvas.width) +
                                   static_cast<size_t>(x)];
    if (c.a <= 0.0f) return {matte.r, matte.g, matte.b, 0.0f};
    return {c.r / c.a, c.g / c.a, c.b / c.a, c.a};
}

// For example, 0xff8000 gives r = 1, g = 128/255 (about 0.502) and b = 0.
Colour Rgb(uint32_t hex, float alpha) {
    constexpr float kChannelMax = 255.0f;
    return {static_cast<float>((hex >> 16) & 0xffu) / kChannelMax,
            static_cast<float>((hex >> 8) & 0xffu) / kChannelMax,
            static_cast<float>(hex & 0xffu) / kChannelMax, alpha};
}

Colour Mix(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

Colour Scale(Colour c, float factor) {
    return {Clamp01(c.r * factor), Clamp01(c.g * factor), Clamp01(c.b * factor), c.a};
}

float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// Hermite easing of the clamped fraction: t = 0.25 gives 0.15625, and t = 0.5 gives 0.5. Its slope
// is zero at both edges.
float SmoothStep(float edge0, float edge1, float v) {
    const float t = Clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

float Length(Point p) { return std::sqrt(p.x * p.x + p.y * p.y); }

float Sine(float radians) {
    // Subtracts the nearest whole number of turns so that the series runs on x in [-π, π]. For
    // radians = 7, floor(7 / 2π + 0.5) = 1, which leaves x ≈ 0.717.
    const double turns = std::floor(static_cast<double>(radians) / (2 * kPi) + 0.5);
    const double x = static_cast<double>(radians) - turns * 2 * kPi;
    double term = x;
    double sum = x;
    for (int n = 1; n < kSineTerms; ++n) {
        // Each Taylor term is the previous one times -x² / ((2n)(2n + 1)).
        term *= -x * x / static_cast<double>((2 * n) * (2 * n + 1));
        sum += term;
    }
    return static_cast<float>(sum);
}

float Cosine(float radians) {
    // Uses cos x = sin(x + π/2), with the shift added in double before narrowing.
    return Sine(static_cast<float>(static_cast<double>(radians) + kPi / 2));
}

float Exponential(float x) {
    // Divides x by 1024 so that a few Taylor terms are accurate, then squares the sum ten times,
    // because e^x = (e^(x/1024))^1024. For x = -1, the series runs on about -0.000977.
    const double small = static_cast<double>(x) / static_cast<double>(1 << kExponentHalvings);
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n < kExponentTerms; ++n) {
        term *= small / n;
        sum += term;
    }
    for (int i = 0; i < kExponentHalvings; ++i) sum *= sum;
    return static_cast<float>(sum);
}

// Rotates counter-clockwise by the given degrees when y points up, as it does in design space.
Point Rotate(Point p, float degrees) {
    const float c = Cosine(degrees * kDegreesToRadians);
    const float s = Sine(degrees * kDegreesToRadians);
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}

Point Sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }

Shape Circle(Point centre, float radius) {
    return [=](Point p) { return Length(Sub(p, centre)) - radius; };
}

Shape Ellipse(Point centre, float radiusX, float radiusY) {
    // Scaled circle distance, corrected by the local stretch: close to exact for mild ellipses.
    return [=](Point p) {
        // k0 is the distance from the centre in unit-circle space, and k1 is the local stretch.
        // k0(k0 - 1)/k1 approaches the true distance near the edge. At the exact centre, k1 is 0,
        // so the code returns minus the smaller radius instead.
        const Point q{(p.x - centre.x) / radiusX, (p.y - centre.y) / radiusY};
        const float k0 = Length(q);
        const float k1 = Length({q.x / radiusX, q.y / radiusY});
        if (k1 <= 0.0f) return -std::min(radiusX, radiusY);
        return k0 * (k0 - 1.0f) / k1;
    };
}

Shape Capsule(Point a, Point b, float radius) {
    return [=](Point p) {
        const Point pa = Sub(p, a);
        const Point ba = Sub(b, a);
        const float lengthSq = ba.x * ba.x + ba.y * ba.y;
        // h is the clamped projection of p onto the segment. When a equals b, h stays 0 and the
        // capsule is a circle around a.
        const float h = lengthSq > 0.0f ? Clamp01((pa.x * ba.x + pa.y * ba.y) / lengthSq) : 0.0f;
        return Length({pa.x - ba.x * h, pa.y - ba.y * h}) - radius;
    };
}

Shape RoundedBox(Point centre, float halfWidth, float halfHeight, float radius) {
    return [=](Point p) {
        // The box is shrunk by radius, measured, and then grown back by radius, which rounds its
        // corners. The outside term covers points beyond a corner, and min(max(qx, qy), 0) gives
        // the negative distance to the nearest side inside.
        const float qx = std::fabs(p.x - centre.x) - halfWidth + radius;
        const float qy = std::fabs(p.y - centre.y) - halfHeight + radius;
        const float outside = Length({std::max(qx, 0.0f), std::max(qy, 0.0f)});
        return outside + std::min(std::max(qx, qy), 0.0f) - radius;
    };
}

Shape Polygon(std::vector<Point> corners) {
    return [corners = std::move(corners)](Point p) {
        // Takes the distance to the nearest edge, with the sign chosen by even-odd ray casting
        // toward +x. The crossing test runs only for edges that span p.y, so e.y is never zero in
        // the division.
        float distanceSq = 1e30f;
        bool inside = false;
        const size_t n = corners.size();
        // j trails i and starts at the last corner, so the closing edge from the last corner back
        // to the first is included.
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const Point e = Sub(corners[j], corners[i]);
            const Point w = Sub(p, corners[i]);
            const float h = Clamp01((w.x * e.x + w.y * e.y) / (e.x * e.x + e.y * e.y));
            const Point d{w.x - e.x * h, w.y - e.y * h};
            distanceSq = std::min(distanceSq, d.x * d.x + d.y * d.y);
            const bool crosses = (corners[i].y > p.y) != (corners[j].y > p.y);
            if (crosses && p.x < e.x * (p.y - corners[i].y) / e.y + corners[i].x) inside = !inside;
        }
        const float distance = std::sqrt(distanceSq);
        return inside ? -distance : distance;
    };
}

Shape Union(Shape a, Shape b) {
    return [a = std::move(a), b = std::move(b)](Point p) { return std::min(a(p), b(p)); };
}

Shape Intersect(Shape a, Shape b) {
    return [a = std::move(a), b = std::move(b)](Point p) { return std::max(a(p), b(p)); };
}

Shape Subtract(Shape a, Shape b) {
    // max(a, -b) keeps the points inside a that are not inside b.
    return [a = std::move(a), b = std::move(b)](Point p) { return std::max(a(p), -b(p)); };
}

Shape Grown(Shape a, float amount) {
    // A positive amount fattens the shape, as outlines need. A negative amount shrinks it, as the
    // insets in the art files use.
    return [a = std::move(a), amount](Point p) { return a(p) - amount; };
}

float TileNoise(Point p, int period, uint32_t seed) {
    const float fx = std::floor(p.x);
    const float fy = std::floor(p.y);
    const int x = static_cast<int>(fx);
    const int y = static_cast<int>(fy);
    // Smoothstep weights make the bilinear blend of the four lattice values flat at lattice
    // points, which hides the grid. At p = (2.5, 0), for example, tx is 0.5.
    const float tx = SmoothStep(0.0f, 1.0f, p.x - fx);
    const float ty = SmoothStep(0.0f, 1.0f, p.y - fy);
    const float bottom = CellValue(x, y, period, seed) +
                         (CellValue(x + 1, y, period, seed) - CellValue(x, y, period, seed)) * tx;
    const float top =
        CellValue(x, y + 1, period, seed) +
        (CellValue(x + 1, y + 1, period, seed) - CellValue(x, y + 1, period, seed)) * tx;
    return bottom + (top - bottom) * ty;
}

float TileFractalNoise(Point p, int period, int octaves, uint32_t seed) {
    float sum = 0.0f;
    // Weights halve with each octave: three octaves give 0.5 + 0.25 + 0.125 = 0.875, and the sum
    // is divided by that total. Each octave doubles both the coordinates and the period, so it
    // still repeats where the first one does, and each uses seed + i.
    float weight = 0.5f;
    float total = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += TileNoise(p, period, seed + static_cast<uint32_t>(i)) * weight;
        total += weight;
        p = {p.x * 2.0f, p.y * 2.0f};
        period *= 2;
        weight *= 0.5f;
    }
    return sum / total;
}
