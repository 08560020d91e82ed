// The toolbar buttons, the goal marker, the selection highlight and the selection box colour.
#include <cmath>

#include "tools/images/art.h"

constexpr int kButtonSide = 64;  // texels; the screen shows about 62 pixels
constexpr View kButtonView{0.0f, 0.0f, static_cast<float>(kButtonSide),
                           static_cast<float>(kButtonSide)};
constexpr float kFaceHalfSide = 28.5f;  // texels
constexpr float kFaceRadius = 9.0f;     // texels at the corners of the face
constexpr float kFaceRim = 1.5f;        // texels of dark rim around the face
constexpr float kFaceGloss = 3.0f;      // texels of lit rim along the face's top
constexpr float kGlossFrom = 0.35f;     // of the button's height: where the lit rim begins
constexpr float kLitGloss = 0.55f;      // strength of the lit rim on a lit button
constexpr float kUnlitGloss = 0.18f;    // and on an unlit one

constexpr int kMarkSide = 64;  // texels; the screen shows about 31 pixels
constexpr View kMarkView{-32.0f, -32.0f, 32.0f, 32.0f};
constexpr int kGoalBlades = 4;
constexpr float kGoalRadius = 27.0f;      // texels from the centre to a blade's tip
constexpr float kGoalBladeBack = 0.58f;   // of the radius: where a blade's trailing corner lies
constexpr float kGoalBladeSweep = 62.0f;  // degrees from a blade's tip to its trailing corner
constexpr float kGoalOutline = 1.8f;      // texels round the whole pinwheel
constexpr float kGoalSeam = 0.9f;         // texels of dark line between blades
constexpr float kGoalBladeInset = 0.55f;  // texels each blade's colour stops short of its edge
constexpr float kGoalHubRim = 1.1f;       // texels
constexpr float kGoalHubRadius = 5.0f;    // texels

constexpr float kRingRadius = 23.5f;    // texels
constexpr float kRingSoftness = 3.0f;   // texels: the ring's Gaussian width
constexpr float kRingPeak = 0.95f;      // opacity at the ring's middle
constexpr float kRingFill = 0.14f;      // opacity of the disc inside the ring
constexpr float kRingFadeFrom = 28.0f;  // texels: where the ring starts fading out
constexpr float kRingFade =
    30.0f;  // texels: nothing beyond this radius, so the quad's edges vanish

constexpr int kSelectionSide = 16;  // texels; only its edges are ever sampled

const Colour kGoalMatte = Rgb(0x1a1414);
const Colour kHighlightMatte = Rgb(0x55eeff);
const Colour kToolbar = Rgb(0x1c2026);
const Colour kFaceRimColour = Rgb(0x0c0e12);
const Colour kLitTop = Rgb(0xffe07a);
const Colour kLitBottom = Rgb(0xf59e2a);
const Colour kLitIcon = Rgb(0x3a2206);
const Colour kUnlitTop = Rgb(0x575d67);
const Colour kUnlitBottom = Rgb(0x3f444c);
const Colour kUnlitIcon = Rgb(0xa3aab4);
const Colour kGoalRed = Rgb(0xe8363a);
const Colour kGoalWhite = Rgb(0xf7f4ee);
const Colour kGoalHub = Rgb(0xffc21a);
const Colour kHighlightCore = Rgb(0xc8fbff);
const Colour kSelectionColour = Rgb(0x33f0ff);
const Colour kGlossColour = Rgb(0xffffff);

// Icons are drawn in the button's texels, centred on (32, 32).
namespace {

Shape PersonIcon() {
    const Shape head = Circle({32.0f, 42.0f}, 8.0f);
    // A bust: rounded shoulders, cut straight below.
    const Shape shoulders = Intersect(RoundedBox({32.0f, 17.0f}, 15.0f, 13.0f, 11.0f),
                                      RoundedBox({32.0f, 26.0f}, 20.0f, 14.0f, 0.0f));
    return Union(head, shoulders);
}

// A square crate: four boards round a frame and one diagonal brace.
Shape CrateIcon() {
    const Point c{32.0f, 32.0f};
    const Shape outer = RoundedBox(c, 16.0f, 16.0f, 1.5f);
    const Shape hole = RoundedBox(c, 10.5f, 10.5f, 0.0f);
    const Shape brace = Polygon({{19.0f, 23.0f}, {23.0f, 19.0f}, {45.0f, 41.0f}, {41.0f, 45.0f}});
    return Union(Subtract(outer, hole), Intersect(brace, hole));
}

Shape PlayIcon() {
    // Grown from a smaller triangle, which rounds its corners.
    const float round = 3.0f;  // texels
    return Grown(Polygon({{25.0f, 20.0f}, {25.0f, 44.0f}, {45.0f, 32.0f}}), round);
}

Shape IconShape(ButtonIcon icon) {
    switch (icon) {
        case ButtonIcon::kAgente: return PersonIcon();
        case ButtonIcon::kObstaculo: return CrateIcon();
        case ButtonIcon::kRun: return PlayIcon();
    }
    return PlayIcon();
}

Shape Face() {
    return RoundedBox({kButtonSide / 2.0f, kButtonSide / 2.0f}, kFaceHalfSide, kFaceHalfSide,
                      kFaceRadius);
}

void DrawFace(Canvas& canvas, bool lit) {
    const Colour top = lit ? kLitTop : kUnlitTop;
    const Colour bottom = lit ? kLitBottom : kUnlitBottom;
    const Shape face = Face();
    FillShape(canvas, kButtonView, face, kFaceRimColour, kFaceRim);
    FillShapeShaded(canvas, kButtonView, face, [&](Point p) {
        const Colour body = Mix(bottom, top, p.y / kButtonSide);
        const float towardTop = SmoothStep(kGlossFrom, 1.0f, p.y / kButtonSide);
        const float gloss = towardTop * (1.0f - Clamp01(-face(p) / kFaceGloss));
        return Mix(body, kGlossColour, gloss * (lit ? kLitGloss : kUnlitGloss));
    });
}

float GoalAngle(int blade) { return 90.0f + 360.0f * static_cast<float>(blade) / kGoalBlades; }

Shape GoalBlade(int blade) {
    const float angle = GoalAngle(blade);
    const Point tip = Rotate({kGoalRadius, 0.0f}, angle);
    const Point back = Rotate({kGoalRadius * kGoalBladeBack, 0.0f}, angle + kGoalBladeSweep);
    return Polygon({{0.0f, 0.0f}, tip, back});
}

}  // namespace

Canvas DrawButton(ButtonIcon icon, bool lit) {
    Canvas canvas = MakeCanvas(kButtonSide, kButtonSide, kToolbar);
    DrawFace(canvas, lit);
    FillShape(canvas, kButtonView, IconShape(icon), lit ? kLitIcon : kUnlitIcon);
    return canvas;
}

// A pinwheel of red and white blades round a gold hub: it looks different at every angle
// short of half a turn, so its spinning shows.
Canvas DrawGoal() {
    Canvas canvas = MakeCanvas(kMarkSide, kMarkSide, {0, 0, 0, 0});
    Shape all = Circle({0.0f, 0.0f}, kGoalHubRadius);
    for (int i = 0; i < kGoalBlades; ++i) all = Union(all, GoalBlade(i));
    FillShape(canvas, kMarkView, all, kGoalMatte, kGoalOutline);
    for (int i = 0; i < kGoalBlades; ++i) {
        FillShape(canvas, kMarkView, GoalBlade(i), kGoalMatte, kGoalSeam);
        FillShape(canvas, kMarkView, Grown(GoalBlade(i), -kGoalBladeInset),
                  i % 2 == 0 ? kGoalRed : kGoalWhite);
    }
    FillShape(canvas, kMarkView, Circle({0.0f, 0.0f}, kGoalHubRadius), kGoalMatte, kGoalHubRim);
    FillShape(canvas, kMarkView, Circle({0.0f, 0.0f}, kGoalHubRadius), kGoalHub);
    return canvas;
}

Canvas DrawHighlight() {
    Canvas canvas = MakeCanvas(kMarkSide, kMarkSide, {0, 0, 0, 0});
    FillShader(canvas, kMarkView, [](Point p) {
        const float r = Length(p);
        const float off = (r - kRingRadius) / kRingSoftness;
        const float ring = kRingPeak * Exponential(-off * off);
        const float fill = r < kRingRadius ? kRingFill : 0.0f;
        const float fade = 1.0f - SmoothStep(kRingFadeFrom, kRingFade, r);
        const float alpha = std::max(ring, fill) * fade;
        Colour c = Mix(kHighlightMatte, kHighlightCore, Clamp01(ring));
        c.a = alpha;
        return c;
    });
    return canvas;
}

Canvas DrawSelectionBox() { return MakeCanvas(kSelectionSide, kSelectionSide, kSelectionColour); }
