// The two background tiles and the obstacle crate.
#include <cmath>

#include "tools/art.h"

// The background quad at depth −2 repeats its tile ten times over 6 world units, so a tile
// covers about 66 screen pixels: the program shows the 64-texel mipmap level of these tiles.
// Lines therefore start on even texels and are 2 texels wide, one screen pixel at that level.
constexpr int kTileSide = 128;  // texels
constexpr View kTileView{0.0f, 0.0f, static_cast<float>(kTileSide), static_cast<float>(kTileSide)};

constexpr float kGridLineWidth = 2.0f;    // texels
constexpr float kGridMajorSpacing = 128.0f;  // texels: one strong line per tile
constexpr float kGridMinorSpacing = 32.0f;   // texels
constexpr float kGridFineSpacing = 16.0f;    // texels
constexpr float kGridMajorAlpha = 0.42f;
constexpr float kGridMinorAlpha = 0.2f;
constexpr float kGridFineAlpha = 0.0f;
constexpr int kPaperNoiseCells = 8;  // noise lattice cells per tile

constexpr float kSlabSide = 64.0f;      // texels: two by two slabs per tile
constexpr float kJointWidth = 2.0f;     // texels
constexpr float kSlabBevel = 3.0f;      // texels of lit or shaded rim
constexpr float kSlabBevelLight = 0.1f; // brightness added or taken at the rim
constexpr int kStoneNoiseCells = 8;     // noise lattice cells per tile
constexpr float kStoneMottle = 0.09f;   // brightness spread of the mottling

constexpr int kCrateSide = 128;      // texels
constexpr float kCrateEdge = 2.0f;   // texels of dark rim around the crate
constexpr float kFrameWidth = 20.0f; // texels: the boards around the crate, rim included
constexpr int kPlanks = 4;           // horizontal planks inside the frame
constexpr float kBoardGap = 1.0f;    // texels each board stops short of its neighbour
constexpr float kBraceHalfWidth = 8.0f;  // texels
constexpr float kGrainLength = 40.0f;    // texels along the grain per noise cell
constexpr float kGrainWidth = 2.5f;      // texels across the grain per noise cell
constexpr int kGrainPeriod = 4096;       // noise cells before the grain repeats: never, here
constexpr float kNailSide = 3.0f;        // texels; square, so that stretching keeps it plain
constexpr float kNailInset = 6.0f;       // texels from the board's ends
constexpr float kPreviewOpacity = 0.5f;  // the obstacle being placed, over what lies beneath
constexpr float kPreviewPaleness = 0.35f;  // how far the preview's colours move toward its tint

const Colour kObstaculoMatte = Rgb(0x2a1a0e);
const Colour kBlueprint = Rgb(0x1b4b82);
const Colour kBlueprintDeep = Rgb(0x184476);
const Colour kGridInk = Rgb(0xd6ecff);
const Colour kStone = Rgb(0x8c887e);
const Colour kStoneDark = Rgb(0x7b776d);
const Colour kJoint = Rgb(0x55524b);
const Colour kCrateRim = Rgb(0x2a1a0e);
const Colour kFrameWoodDark = Rgb(0x7d4c22);
const Colour kFrameWoodLight = Rgb(0xa86d35);
const Colour kPlankWoodDark = Rgb(0xa06a35);
const Colour kPlankWoodLight = Rgb(0xd39a58);
const Colour kNail = Rgb(0x3b3530);
const Colour kPreviewTint = Rgb(0xfff6e8);

namespace {

// 1 inside the lines that start every `spacing` texels, 0 elsewhere.
float OnGridLine(Point p, float spacing) {
    const bool x = std::fmod(p.x, spacing) < kGridLineWidth;
    const bool y = std::fmod(p.y, spacing) < kGridLineWidth;
    return x || y ? 1.0f : 0.0f;
}

Colour BlueprintAt(Point p) {
    const Point cell{p.x / kTileSide * kPaperNoiseCells, p.y / kTileSide * kPaperNoiseCells};
    const Colour paper = Mix(kBlueprintDeep, kBlueprint, TileFractalNoise(cell, kPaperNoiseCells, 3, 11));
    const float ink = std::max({OnGridLine(p, kGridMajorSpacing) * kGridMajorAlpha,
                                OnGridLine(p, kGridMinorSpacing) * kGridMinorAlpha,
                                OnGridLine(p, kGridFineSpacing) * kGridFineAlpha});
    return Mix(paper, kGridInk, ink);
}

// Light falls from the top left: the top and left rims of a slab are lit, the others shaded.
float SlabBevel(float u, float v, float size) {
    const float lit = std::max(1.0f - u / kSlabBevel, 1.0f - (size - v) / kSlabBevel);
    const float shaded = std::max(1.0f - (size - u) / kSlabBevel, 1.0f - v / kSlabBevel);
    return (Clamp01(lit) - Clamp01(shaded)) * kSlabBevelLight;
}

Colour StoneAt(Point p) {
    const float u = std::fmod(p.x, kSlabSide);
    const float v = std::fmod(p.y, kSlabSide);
    if (u < kJointWidth || v < kJointWidth) return kJoint;
    const int slab = static_cast<int>(p.x / kSlabSide) + 2 * static_cast<int>(p.y / kSlabSide);
    const float tone[] = {0.0f, 0.6f, 0.35f, 0.85f};  // each slab its own shade of the stone
    const Point cell{p.x / kTileSide * kStoneNoiseCells, p.y / kTileSide * kStoneNoiseCells};
    const float mottle = (TileFractalNoise(cell, kStoneNoiseCells, 5, 23) - 0.5f) * 2.0f * kStoneMottle;
    const float bevel = SlabBevel(u - kJointWidth, v - kJointWidth, kSlabSide - kJointWidth);
    return Scale(Mix(kStone, kStoneDark, tone[slab]), 1.0f + mottle + bevel);
}

struct Board {
    float left, bottom, right, top;  // texels
};

Shape BoardShape(const Board& b) {
    const float halfWidth = (b.right - b.left) / 2 - kBoardGap;
    const float halfHeight = (b.top - b.bottom) / 2 - kBoardGap;
    return RoundedBox({(b.left + b.right) / 2, (b.bottom + b.top) / 2}, halfWidth, halfHeight, 0.0f);
}

// Wood along `grainDegrees`: long streaks from stretched noise, and a few darker growth lines.
Shader Grain(float grainDegrees, Colour dark, Colour light, uint32_t seed) {
    return [=](Point p) {
        const Point q = Rotate(p, -grainDegrees);
        const float streak = TileFractalNoise({q.x / kGrainLength, q.y / kGrainWidth}, kGrainPeriod, 3, seed);
        const float rings = std::sin(q.y * 0.45f + streak * 9.0f) * 0.5f + 0.5f;
        return Mix(dark, light, Clamp01(streak * 1.3f - 0.15f - rings * rings * 0.25f));
    };
}

// A board's own bevel: lit top and left rims, shaded bottom and right ones.
Shader Bevelled(const Board& b, Shader wood) {
    return [=](Point p) {
        const float size = 2.5f;  // texels of rim
        const float lit = std::max(1.0f - (p.x - b.left) / size, 1.0f - (b.top - p.y) / size);
        const float shaded = std::max(1.0f - (b.right - p.x) / size, 1.0f - (p.y - b.bottom) / size);
        return Scale(wood(p), 1.0f + 0.18f * Clamp01(lit) - 0.25f * Clamp01(shaded));
    };
}

void DrawBoard(Canvas& canvas, const Board& b, float grainDegrees, Colour dark, Colour light, uint32_t seed) {
    FillShapeShaded(canvas, kTileView, BoardShape(b), Bevelled(b, Grain(grainDegrees, dark, light, seed)));
}

void DrawNail(Canvas& canvas, Point centre) {
    FillShape(canvas, kTileView, RoundedBox(centre, kNailSide / 2, kNailSide / 2, 0.0f), kNail);
    FillShape(canvas, kTileView, RoundedBox({centre.x - 0.5f, centre.y + 0.5f}, 0.75f, 0.75f, 0.0f),
              Rgb(0x8a8580));
}

void DrawPlanks(Canvas& canvas) {
    const float inner = kCrateSide - 2 * kFrameWidth;
    const float plank = inner / kPlanks;
    for (int i = 0; i < kPlanks; ++i) {
        const float bottom = kFrameWidth + plank * static_cast<float>(i);
        DrawBoard(canvas, {kFrameWidth - kBoardGap, bottom, kCrateSide - kFrameWidth + kBoardGap, bottom + plank}, 0,
                  kPlankWoodDark, kPlankWoodLight, 40 + static_cast<uint32_t>(i));
    }
}

// The diagonal brace from the bottom left to the top right, inside the frame.
void DrawBrace(Canvas& canvas) {
    const float a = kFrameWidth - 4.0f;
    const float b = kCrateSide - kFrameWidth + 4.0f;
    const float d = kBraceHalfWidth * 0.70710678f;
    const Shape band = Polygon({{a + d, a - d}, {b + d, b - d}, {b - d, b + d}, {a - d, a + d}});
    const Shape inside = RoundedBox({kCrateSide / 2.0f, kCrateSide / 2.0f}, kCrateSide / 2.0f - kFrameWidth,
                                    kCrateSide / 2.0f - kFrameWidth, 0.0f);
    FillShape(canvas, kTileView, Intersect(band, inside), kCrateRim, 1.0f);
    FillShapeShaded(canvas, kTileView, Intersect(Grown(band, -kBoardGap), inside),
                    Grain(45, kFrameWoodDark, kFrameWoodLight, 60));
}

void DrawFrame(Canvas& canvas) {
    const float far = kCrateSide - kCrateEdge;
    const float inner = kCrateSide - kFrameWidth;
    const Board boards[] = {
        {kCrateEdge - kBoardGap, kCrateEdge - kBoardGap, kFrameWidth, far + kBoardGap},  // left
        {inner, kCrateEdge - kBoardGap, far + kBoardGap, far + kBoardGap},               // right
        {kFrameWidth, kCrateEdge - kBoardGap, inner, kFrameWidth},                       // bottom
        {kFrameWidth, inner, inner, far + kBoardGap},                                    // top
    };
    for (int i = 0; i < 4; ++i) {
        const bool upright = i < 2;
        DrawBoard(canvas, boards[i], upright ? 90.0f : 0.0f, kFrameWoodDark, kFrameWoodLight,
                  70 + static_cast<uint32_t>(i));
    }
    for (const Board& b : boards) {
        const bool upright = b.top - b.bottom > b.right - b.left;
        const Point mid{(b.left + b.right) / 2, (b.bottom + b.top) / 2};
        if (upright) {
            DrawNail(canvas, {mid.x, b.bottom + kNailInset + kFrameWidth / 2});
            DrawNail(canvas, {mid.x, b.top - kNailInset - kFrameWidth / 2});
        } else {
            DrawNail(canvas, {b.left + kNailInset, mid.y});
            DrawNail(canvas, {b.right - kNailInset, mid.y});
        }
    }
}

}  // namespace

Canvas DrawEditingBackground() {
    Canvas canvas = MakeCanvas(kTileSide, kTileSide, kBlueprint);
    FillShader(canvas, kTileView, BlueprintAt);
    return canvas;
}

Canvas DrawRunningBackground() {
    Canvas canvas = MakeCanvas(kTileSide, kTileSide, kStone);
    FillShader(canvas, kTileView, StoneAt);
    return canvas;
}

Canvas DrawObstaculo() {
    Canvas canvas = MakeCanvas(kCrateSide, kCrateSide, kCrateRim);
    DrawPlanks(canvas);
    DrawBrace(canvas);
    DrawFrame(canvas);
    return canvas;
}

// A pale ghost of the crate, so that it reads as not yet built over either background.
Canvas DrawObstaculoPreview() {
    Canvas canvas = DrawObstaculo();
    for (Colour& c : canvas.pixels) {
        const Colour pale = Mix(c, kPreviewTint, kPreviewPaleness);
        c = {pale.r * kPreviewOpacity, pale.g * kPreviewOpacity, pale.b * kPreviewOpacity, kPreviewOpacity};
    }
    return canvas;
}
