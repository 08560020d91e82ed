// The two background tiles and the obstacle crate.
#include <cmath>

#include "tools/images/art.h"

// The background quad at depth −2 repeats its tile ten times over 6 world units, so a tile
// covers about 66 screen pixels: the program shows the 64-texel mipmap level of these tiles.
// Lines therefore start on even texels and are 2 texels wide, one screen pixel at that level.
constexpr int kTileSide = 128;  // texels
constexpr View kTileView{0.0f, 0.0f, static_cast<float>(kTileSide), static_cast<float>(kTileSide)};

constexpr float kGridLineWidth = 2.0f;       // texels
constexpr float kGridMajorSpacing = 128.0f;  // texels: one strong line per tile
constexpr float kGridMinorSpacing = 32.0f;   // texels
constexpr float kGridFineSpacing = 16.0f;    // texels
constexpr float kGridMajorAlpha = 0.42f;
constexpr float kGridMinorAlpha = 0.2f;
constexpr float kGridFineAlpha = 0.0f;
constexpr int kPaperNoiseCells = 8;  // noise lattice cells per tile

constexpr float kSlabSide = 64.0f;       // texels: two by two slabs per tile
constexpr float kJointWidth = 2.0f;      // texels
constexpr float kSlabBevel = 3.0f;       // texels of lit or shaded rim
constexpr float kSlabBevelLight = 0.1f;  // brightness added or taken at the rim
constexpr int kStoneNoiseCells = 8;      // noise lattice cells per tile
constexpr float kStoneMottle = 0.09f;    // brightness spread of the mottling

constexpr int kCrateSide = 128;  // texels
constexpr View kCrateView{0.0f, 0.0f, static_cast<float>(kCrateSide),
                          static_cast<float>(kCrateSide)};
constexpr float kCrateEdge = 2.0f;         // texels of dark rim around the crate
constexpr float kFrameWidth = 20.0f;       // texels: the boards around the crate, rim included
constexpr int kPlanks = 4;                 // horizontal planks inside the frame
constexpr float kBoardGap = 1.0f;          // texels each board stops short of its neighbour
constexpr float kBraceHalfWidth = 8.0f;    // texels
constexpr float kGrainLength = 40.0f;      // texels along the grain per noise cell
constexpr float kGrainWidth = 2.5f;        // texels across the grain per noise cell
constexpr int kGrainPeriod = 4096;         // noise cells before the grain repeats: never, here
constexpr float kRingFrequency = 0.45f;    // radians per texel across the grain
constexpr float kRingWobble = 9.0f;        // radians the growth lines bend with the streaks
constexpr float kRingDarkness = 0.25f;     // how much a growth line darkens the wood
constexpr float kBoardBevel = 2.5f;        // texels of lit or shaded rim on a board
constexpr float kBoardLit = 0.18f;         // brightness added at a lit rim
constexpr float kBoardShade = 0.25f;       // brightness taken at a shaded rim
constexpr float kNailSide = 3.0f;          // texels; square, so that stretching keeps it plain
constexpr float kNailInset = 6.0f;         // texels from the board's ends
constexpr float kPreviewOpacity = 0.5f;    // the obstacle being placed, over what lies beneath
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
const Colour kNailGlint = Rgb(0x8a8580);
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
    const Colour paper =
        Mix(kBlueprintDeep, kBlueprint, TileFractalNoise(cell, kPaperNoiseCells, 3, 11));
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
    const float mottle =
        (TileFractalNoise(cell, kStoneNoiseCells, 5, 23) - 0.5f) * 2.0f * kStoneMottle;
    const float bevel = SlabBevel(u - kJointWidth, v - kJointWidth, kSlabSide - kJointWidth);
    return Scale(Mix(kStone, kStoneDark, tone[slab]), 1.0f + mottle + bevel);
}

struct Board {
    float left, bottom, right, top;  // texels
};

Shape BoardShape(const Board& b) {
    const float halfWidth = (b.right - b.left) / 2 - kBoardGap;
    const float halfHeight = (b.top - b.bottom) / 2 - kBoardGap;
    return RoundedBox({(b.left + b.right) / 2, (b.bottom + b.top) / 2}, halfWidth, halfHeight,
                      0.0f);
}

// Wood along `grainDegrees`: long streaks from stretched noise, and a few darker growth lines.
Shader Grain(float grainDegrees, Colour dark, Colour light, uint32_t seed) {
    return [=](Point p) {
        const Point q = Rotate(p, -grainDegrees);
        const float streak =
            TileFractalNoise({q.x / kGrainLength, q.y / kGrainWidth}, kGrainPeriod, 3, seed);
        const float rings = Sine(q.y * kRingFrequency + streak * kRingWobble) * 0.5f + 0.5f;
        return Mix(dark, light, Clamp01(streak * 1.3f - 0.15f - rings * rings * kRingDarkness));
    };
}

// A board's own bevel: lit top and left rims, shaded bottom and right ones.
Shader Bevelled(const Board& b, Shader wood) {
    return [=](Point p) {
        const float lit =
            std::max(1.0f - (p.x - b.left) / kBoardBevel, 1.0f - (b.top - p.y) / kBoardBevel);
        const float shaded =
            std::max(1.0f - (b.right - p.x) / kBoardBevel, 1.0f - (p.y - b.bottom) / kBoardBevel);
        return Scale(wood(p), 1.0f + kBoardLit * Clamp01(lit) - kBoardShade * Clamp01(shaded));
    };
}

void DrawBoard(Canvas& canvas, const Board& b, float grainDegrees, Colour dark, Colour light,
               uint32_t seed) {
    FillShapeShaded(canvas, kCrateView, BoardShape(b),
                    Bevelled(b, Grain(grainDegrees, dark, light, seed)));
}

void DrawNail(Canvas& canvas, Point centre) {
    FillShape(canvas, kCrateView, RoundedBox(centre, kNailSide / 2, kNailSide / 2, 0.0f), kNail);
    // A glint on the head's top-left quarter.
    const float glint = kNailSide / 4;
    FillShape(canvas, kCrateView,
              RoundedBox({centre.x - glint, centre.y + glint}, glint, glint, 0.0f), kNailGlint);
}

void DrawPlanks(Canvas& canvas) {
    const float inner = kCrateSide - 2 * kFrameWidth;
    const float plank = inner / kPlanks;
    for (int i = 0; i < kPlanks; ++i) {
        const float bottom = kFrameWidth + plank * static_cast<float>(i);
        DrawBoard(
            canvas,
            {kFrameWidth - kBoardGap, bottom, kCrateSide - kFrameWidth + kBoardGap, bottom + plank},
            0, kPlankWoodDark, kPlankWoodLight, 40 + static_cast<uint32_t>(i));
    }
}

// The diagonal brace from the bottom left to the top right, inside the frame.
void DrawBrace(Canvas& canvas) {
    const float a = kFrameWidth - 4.0f;
    const float b = kCrateSide - kFrameWidth + 4.0f;
    const float d = kBraceHalfWidth * 0.70710678f;
    const Shape band = Polygon({{a + d, a - d}, {b + d, b - d}, {b - d, b + d}, {a - d, a + d}});
    const Shape inside =
        RoundedBox({kCrateSide / 2.0f, kCrateSide / 2.0f}, kCrateSide / 2.0f - kFrameWidth,
                   kCrateSide / 2.0f - kFrameWidth, 0.0f);
    FillShape(canvas, kCrateView, Intersect(band, inside), kCrateRim, 1.0f);
    FillShapeShaded(canvas, kCrateView, Intersect(Grown(band, -kBoardGap), inside),
                    Grain(45, kFrameWoodDark, kFrameWoodLight, 60));
}

// Two upright boards the full height of the crate, two level ones between them, and a pair of
// nails at the ends of each board.
void DrawFrame(Canvas& canvas) {
    const float far = kCrateSide - kCrateEdge;
    const float inner = kCrateSide - kFrameWidth;
    const float low = kCrateEdge - kBoardGap;
    const float high = far + kBoardGap;
    DrawBoard(canvas, {low, low, kFrameWidth, high}, 90, kFrameWoodDark, kFrameWoodLight, 70);
    DrawBoard(canvas, {inner, low, high, high}, 90, kFrameWoodDark, kFrameWoodLight, 71);
    DrawBoard(canvas, {kFrameWidth, low, inner, kFrameWidth}, 0, kFrameWoodDark, kFrameWoodLight,
              72);
    DrawBoard(canvas, {kFrameWidth, inner, inner, high}, 0, kFrameWoodDark, kFrameWoodLight, 73);

    const float boardMiddle = kFrameWidth / 2 + kCrateEdge / 2;
    const float nearEnd = kFrameWidth / 2;
    const float farEnd = kCrateSide - kFrameWidth / 2;
    for (const float end : {nearEnd, farEnd}) {
        DrawNail(canvas, {boardMiddle, end});               // left board
        DrawNail(canvas, {kCrateSide - boardMiddle, end});  // right board
    }
    for (const float end : {kFrameWidth + kNailInset, inner - kNailInset}) {
        DrawNail(canvas, {end, boardMiddle});               // bottom board
        DrawNail(canvas, {end, kCrateSide - boardMiddle});  // top board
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
        c = {pale.r * kPreviewOpacity, pale.g * kPreviewOpacity, pale.b * kPreviewOpacity,
             kPreviewOpacity};
    }
    return canvas;
}
