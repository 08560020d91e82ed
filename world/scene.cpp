#include "world/scene.h"

SceneState scene;

// Removes every record through the list's own removal, then leaves the list empty. The first
// reset makes the header; later ones reuse it.
template <typename List, typename Record>
static void EmptyList(List*& list, void (*remove)(List*, Record*), void (*init)(List*)) {
    if (list == nullptr) {
        list = new List;
    } else {
        for (Record* r = list->head; r != nullptr;) {
            Record* next = r->next;  // r is released by its removal
            remove(list, r);
            r = next;
        }
    }
    init(list);
}

void ResetScene() {
    scene.frameCount = 0;
    scene.fpsTimeBase = 0;
    EmptyList(scene.agenteList, RemoveAgente, InitAgenteList);
    EmptyList(scene.obstaculoList, RemoveObstaculos, InitObstaculoList);
    scene.obstaculoPreview = Corners{};
    scene.selectionPreview = Corners{};
    scene.mode = MODE_AGENTE;
    scene.goalX = 0;
    scene.goalY = 0;
    scene.running = 0;
    scene.placingObstaculo = 0;
    scene.selecting = 0;
    scene.obstaculoCorners = Corners{};
    scene.obstaculoCornerSet = 0;
    scene.selectionCornerSet = 0;
    scene.goalAngle = 0;
}
