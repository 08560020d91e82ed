#include "gfx/renderer.h"

#include "gfx/draw.h"
#include "gfx/slots.h"
#include "gfx/toolbar.h"
#include "world/scene.h"

// Sizes are half-extents in world units.
constexpr float kGoalHalfSize = 0.1f;
constexpr float kHighlightHalfSize = 0.1f;
constexpr float kSpriteHalfWidth = 0.06f;
constexpr float kSpriteHalfHeight = 0.1f;
// Stops the sprite's texture just short of its far edges, so no texel wraps in from the other side.
constexpr float kSpriteTextureExtent = 0.99f;
// The background: a square behind the scene plane, larger than the view at its depth, over which
// its tile repeats.
constexpr float kBackgroundHalfSize = 3.0f;
constexpr float kBackgroundDepth = -2.0f;
constexpr float kBackgroundRepeats = 10.0f;

static void Bind(int slot) { BindTexture(scene.textures[slot]); }

// A quad about the current origin, its texture spanning 0 to `extent`.
static void CentredQuad(float halfWidth, float halfHeight, float extent = 1.0f) {
    DrawQuad({{0, 0, -halfWidth, -halfHeight, 0},
              {extent, 0, halfWidth, -halfHeight, 0},
              {extent, extent, halfWidth, halfHeight, 0},
              {0, extent, -halfWidth, halfHeight, 0}});
}

// DrawQuad or DrawOutline.
using Primitive = void (*)(const TexturedPoint (&corners)[4]);

// The image spread over the four corners in the scene plane, from its (0, 0) at the first.
static void CornerPrimitive(Primitive draw, float xa, float ya, float xb, float yb, float xc,
                            float yc, float xd, float yd) {
    draw({{0, 0, xa, ya, 0}, {1, 0, xb, yb, 0}, {1, 1, xc, yc, 0}, {0, 1, xd, yd, 0}});
}

// The rectangle from a preview's fixed corner to the corner that follows the pointer.
static void PreviewPrimitive(Primitive draw, int slot, const Corners& c) {
    PushTransform();
    Bind(slot);
    CornerPrimitive(draw, c.x1, c.y1, c.x2, c.y1, c.x2, c.y2, c.x1, c.y2);
    PopTransform();
}

static void DrawBackground() {
    const float h = kBackgroundHalfSize;
    const float n = kBackgroundRepeats;
    const float z = kBackgroundDepth;
    Bind(BackgroundSlot(scene.running));
    DrawQuad({{0, 0, -h, -h, z}, {n, 0, h, -h, z}, {n, n, h, h, z}, {0, n, -h, h, z}});
}

static void DrawGoal() {
    PushTransform();
    Bind(kSlotGoal);
    Translate(scene.goalX, scene.goalY);
    Rotate(scene.goalAngle);
    CentredQuad(kGoalHalfSize, kGoalHalfSize);
    PopTransform();
}

// Highlight and sprite together, so a later agent covers an earlier one whole.
static void DrawAgente(const Agente& a) {
    if (a.selected) {
        PushTransform();
        Bind(kSlotHighlight);
        Translate(a.x, a.y);
        CentredQuad(kHighlightHalfSize, kHighlightHalfSize);
        PopTransform();
    }
    PushTransform();
    Bind(SpriteSlot(a, scene.running));
    Translate(a.x, a.y);
    Rotate(a.heading);
    CentredQuad(kSpriteHalfWidth, kSpriteHalfHeight, kSpriteTextureExtent);
    PopTransform();
}

static void DrawObstaculo(const Obstaculo& o) {
    PushTransform();
    Bind(kSlotObstaculo);
    CornerPrimitive(DrawQuad, o.x0, o.y0, o.x1, o.y1, o.x2, o.y2, o.x3, o.y3);
    PopTransform();
}

void DrawWorld() {
    ClearFrame();
    DrawBackground();
    DrawGoal();
    for (const Agente* a = scene.agenteList->head; a != nullptr; a = a->next) DrawAgente(*a);
    for (const Obstaculo* o = scene.obstaculoList->head; o != nullptr; o = o->next)
        DrawObstaculo(*o);
    if (scene.placingObstaculo)
        PreviewPrimitive(DrawQuad, kSlotObstaculoPreview, scene.obstaculoPreview);
    if (scene.selecting) PreviewPrimitive(DrawOutline, kSlotSelectionBox, scene.selectionPreview);
}

void DrawToolbar(uint8_t agenteLit, uint8_t obstaculoLit, uint8_t runLit) {
    const uint8_t lit[kToolbarButtons] = {agenteLit, obstaculoLit, runLit};
    for (int button = 1; button <= kToolbarButtons; ++button) {
        PushTransform();
        Bind(ButtonSlot(button, lit[button - 1]));
        Translate(kButtonCentreX[button - 1], kButtonCentreY);
        CentredQuad(kButtonHalfSize, kButtonHalfSize);
        PopTransform();
    }
}
