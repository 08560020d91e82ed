#include "app/mouse.h"

#include <cstdint>

#include "gfx/toolbar.h"
#include "world/scene.h"

constexpr int64_t kDegreesPerTurn = 360;  // degrees

namespace {

struct WorldPoint {
    float x, y;  // world units
};

WorldPoint WorldPointOf(int px, int py) {
    return WorldPoint{static_cast<float>(PixelToWorldX(px)), static_cast<float>(PixelToWorldY(py))};
}

bool InToolbarBand(int px, int py) {
    const PixelSpan columns{kButtonColumns[0].first, kButtonColumns[kToolbarButtons - 1].last};
    return columns.Holds(px) && kToolbarRows.Holds(py);
}

// A remainder from 0 to divisor - 1 whatever the sign of s: the platform reports pointer
// positions left of or above the scene as negative, and a negative remainder would make a
// frame below 1, which picks no walking image.
int64_t NonNegativeRemainder(int64_t s, int64_t divisor) {
    return (s % divisor + divisor) % divisor;
}

// The state of one two-click rectangle editor: obstacles or the selection box.
struct RectangleEditor {
    uint8_t& open;  // the first corner is set and the second awaited
    Corners& corners;
    int32_t& cornerSet;
    Corners& preview;
};

RectangleEditor ObstaculoEditor() {
    return RectangleEditor{scene.placingObstaculo, scene.obstaculoCorners, scene.obstaculoCornerSet,
                           scene.obstaculoPreview};
}

RectangleEditor SelectionEditor() {
    return RectangleEditor{scene.selecting, scene.selectionCorners, scene.selectionCornerSet,
                           scene.selectionPreview};
}

// One click of a two-click rectangle. The first sets the fixed corner and a preview of no size
// there; the second stores the other corner and returns true, leaving the caller to use the
// corners and close the editor.
bool ClickRectangle(const RectangleEditor& editor, WorldPoint p) {
    if (editor.open == 0) {
        editor.open = 1;
        editor.corners.x1 = p.x;
        editor.corners.y1 = p.y;
        editor.preview = Corners{p.y, p.y, p.x, p.x};
        editor.cornerSet = 1;
        return false;
    }
    editor.corners.x2 = p.x;
    editor.corners.y2 = p.y;
    return true;
}

// Between the two clicks the preview's free corner goes wherever the pointer does.
void FollowPointer(const RectangleEditor& editor, WorldPoint p) {
    if (editor.open == 0) return;
    editor.preview.x2 = p.x;
    editor.preview.y2 = p.y;
}

// The global goal moves to the point, and every selected agent takes it as its own.
void SendSelectedToGoal(int px, int py) {
    const WorldPoint goal = WorldPointOf(px, py);
    scene.goalX = goal.x;
    scene.goalY = goal.y;
    for (Agente* a = scene.agenteList->head; a != nullptr; a = a->next) {
        if (a->selected == 0) continue;
        a->goalX = scene.goalX;
        a->goalY = scene.goalY;
    }
}

void OnLeftPress(int px, int py) {
    if (InToolbarBand(px, py)) {
        PickMode(px, py);
        // Any toolbar press abandons an open rectangle, even on the current mode's button.
        scene.placingObstaculo = 0;
        scene.selecting = 0;
        return;
    }
    switch (scene.mode) {
        case MODE_AGENTE: PlaceAgente(px, py); break;
        case MODE_OBSTACULO: ClickObstaculo(px, py); break;
        case MODE_RUN: ClickSelection(px, py); break;
        default: break;
    }
}

// The toolbar band means nothing to the right button: it acts there as anywhere else.
void OnRightPress(int px, int py) {
    switch (scene.mode) {
        case MODE_OBSTACULO:
            scene.placingObstaculo = 0;  // the half-drawn obstacle is dropped
            break;
        case MODE_RUN:
            if (scene.selecting != 0)
                scene.selecting = 0;  // only closes the box: the goal stays
            else
                SendSelectedToGoal(px, py);
            break;
        default: break;
    }
}

}  // namespace

void OnMouse(int button, int state, int px, int py) {
    if (state != kButtonDown) return;
    if (button == kButtonLeft) OnLeftPress(px, py);
    if (button == kButtonRight) OnRightPress(px, py);
}

void OnPassiveMotion(int px, int py) {
    const WorldPoint p = WorldPointOf(px, py);
    FollowPointer(ObstaculoEditor(), p);
    FollowPointer(SelectionEditor(), p);
}

void PickMode(int px, int py) {
    if (!InToolbarBand(px, py)) return;
    if (px >= kButtonColumns[MODE_RUN - 1].first)
        scene.mode = MODE_RUN;
    else if (px >= kButtonColumns[MODE_OBSTACULO - 1].first)
        scene.mode = MODE_OBSTACULO;
    else
        scene.mode = MODE_AGENTE;
}

void PlaceAgente(int px, int py) {
    // Wide enough that no pair of pixel positions overflows.
    const int64_t s = static_cast<int64_t>(px) + py;
    const WorldPoint p = WorldPointOf(px, py);
    const auto heading = static_cast<float>(NonNegativeRemainder(s, kDegreesPerTurn));
    const auto frame = static_cast<float>(NonNegativeRemainder(s, kWalkingImages) + 1);
    Agente* agente = CreateAgente(p.x, p.y, heading, frame, scene.goalX, scene.goalY);
    if (agente != nullptr) InsertAgente(scene.agenteList, agente);
}

void ClickObstaculo(int px, int py) {
    if (!ClickRectangle(ObstaculoEditor(), WorldPointOf(px, py))) return;
    // Made from the two clicked points, unsorted; the preview only showed where this one would
    // fall.
    const Corners& c = scene.obstaculoCorners;
    Obstaculo* obstaculo = CreateObstaculo(c.x1, c.y1, c.x2, c.y1, c.x2, c.y2, c.x1, c.y2);
    if (obstaculo != nullptr) InsertObstaculo(scene.obstaculoList, obstaculo);
    scene.placingObstaculo = 0;
}

void ClickSelection(int px, int py) {
    if (!ClickRectangle(SelectionEditor(), WorldPointOf(px, py))) return;
    const Corners& c = scene.selectionCorners;
    SelectInRect(c.x1, c.x2, c.y1, c.y2);
    scene.selecting = 0;
}

void SelectInRect(float xa, float xb, float ya, float yb) {
    const float xlo = xb > xa ? xa : xb;
    const float xhi = xb > xa ? xb : xa;
    const float ylo = yb > ya ? ya : yb;
    const float yhi = yb > ya ? yb : ya;
    // Any comparison with a not-a-number is false, so such an agent or box selects nothing.
    for (Agente* a = scene.agenteList->head; a != nullptr; a = a->next) {
        const bool inside = xlo <= a->x && a->x <= xhi && ylo <= a->y && a->y <= yhi;
        a->selected = inside ? 1 : 0;
    }
}
