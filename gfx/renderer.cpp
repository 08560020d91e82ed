#include "gfx/renderer.h"

#include <GL/gl.h>

#include "gfx/gl_compat.h"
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

static void Bind(int slot) { glBindTexture(GL_TEXTURE_2D, scene.textures[slot]); }

// A quad about the current origin, its texture spanning 0 to `extent`.
static void CentredQuad(float halfWidth, float halfHeight, float extent = 1.0f) {
    glBegin(GL_QUADS);
    PrimitiveNormal(0, 0, 1);
    TexturedVertex(0, 0, -halfWidth, -halfHeight);
    TexturedVertex(extent, 0, halfWidth, -halfHeight);
    TexturedVertex(extent, extent, halfWidth, halfHeight);
    TexturedVertex(0, extent, -halfWidth, halfHeight);
    glEnd();
}

static void CornerPrimitive(GLenum primitive, float xa, float ya, float xb, float yb, float xc,
                            float yc, float xd, float yd) {
    glBegin(primitive);
    PrimitiveNormal(0, 0, 1);
    TexturedVertex(0, 0, xa, ya);
    TexturedVertex(1, 0, xb, yb);
    TexturedVertex(1, 1, xc, yc);
    TexturedVertex(0, 1, xd, yd);
    glEnd();
}

// The rectangle from a preview's fixed corner to the corner that follows the pointer.
static void PreviewPrimitive(GLenum primitive, int slot, const Corners& c) {
    glPushMatrix();
    Bind(slot);
    CornerPrimitive(primitive, c.x1, c.y1, c.x2, c.y1, c.x2, c.y2, c.x1, c.y2);
    glPopMatrix();
}

static void DrawBackground() {
    const float h = kBackgroundHalfSize;
    const float n = kBackgroundRepeats;
    Bind(BackgroundSlot(scene.running));
    glBegin(GL_QUADS);
    PrimitiveNormal(0, 0, 1);
    TexturedVertex(0, 0, -h, -h, kBackgroundDepth);
    TexturedVertex(n, 0, h, -h, kBackgroundDepth);
    TexturedVertex(n, n, h, h, kBackgroundDepth);
    TexturedVertex(0, n, -h, h, kBackgroundDepth);
    glEnd();
}

static void DrawGoal() {
    glPushMatrix();
    Bind(kSlotGoal);
    glTranslatef(scene.goalX, scene.goalY, 0);
    glRotatef(scene.goalAngle, 0, 0, 1);
    CentredQuad(kGoalHalfSize, kGoalHalfSize);
    glPopMatrix();
}

// Highlight and sprite together, so a later agent covers an earlier one whole. Where the platform
// batches them, each goes into the batch in this order instead.
static void DrawAgente(const Agente& a) {
    if (a.selected && !BatchAgentImage(AgentImage{kSlotHighlight, a.x, a.y, 0, kHighlightHalfSize,
                                                  kHighlightHalfSize, 1})) {
        glPushMatrix();
        Bind(kSlotHighlight);
        glTranslatef(a.x, a.y, 0);
        CentredQuad(kHighlightHalfSize, kHighlightHalfSize);
        glPopMatrix();
    }
    const int sprite = SpriteSlot(a, scene.running);
    if (BatchAgentImage(AgentImage{sprite, a.x, a.y, a.heading, kSpriteHalfWidth, kSpriteHalfHeight,
                                   kSpriteTextureExtent}))
        return;
    glPushMatrix();
    Bind(sprite);
    glTranslatef(a.x, a.y, 0);
    glRotatef(a.heading, 0, 0, 1);
    CentredQuad(kSpriteHalfWidth, kSpriteHalfHeight, kSpriteTextureExtent);
    glPopMatrix();
}

static void DrawObstaculo(const Obstaculo& o) {
    glPushMatrix();
    Bind(kSlotObstaculo);
    CornerPrimitive(GL_QUADS, o.x0, o.y0, o.x1, o.y1, o.x2, o.y2, o.x3, o.y3);
    glPopMatrix();
}

void DrawWorld() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawBackground();
    DrawGoal();
    for (const Agente* a = scene.agenteList->head; a != nullptr; a = a->next) DrawAgente(*a);
    DrawAgentBatch();
    for (const Obstaculo* o = scene.obstaculoList->head; o != nullptr; o = o->next)
        DrawObstaculo(*o);
    if (scene.placingObstaculo)
        PreviewPrimitive(GL_QUADS, kSlotObstaculoPreview, scene.obstaculoPreview);
    if (scene.selecting) PreviewPrimitive(GL_LINE_LOOP, kSlotSelectionBox, scene.selectionPreview);
}

void DrawToolbar(uint8_t agenteLit, uint8_t obstaculoLit, uint8_t runLit) {
    const uint8_t lit[kToolbarButtons] = {agenteLit, obstaculoLit, runLit};
    for (int button = 1; button <= kToolbarButtons; ++button) {
        glPushMatrix();
        Bind(ButtonSlot(button, lit[button - 1]));
        glTranslatef(kButtonCentreX[button - 1], kButtonCentreY, 0);
        CentredQuad(kButtonHalfSize, kButtonHalfSize);
        glPopMatrix();
    }
}
