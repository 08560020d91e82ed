/*
 * Returns the shared scene to its starting state: editing with the agent tool, with nothing placed
 * or in progress. On the first call each list is created. On later calls it is emptied node by
 * node through the removal functions and then initialised again, so the same list objects last for
 * the program's life.
 */
#include "app/scene.h"

SceneState scene;

static void EmptyAgentes() {
    if (scene.agenteList == nullptr) {
        scene.agenteList = new AgenteList;
    } else {
        for (Agente* a = scene.agenteList->head; a != nullptr;) {
            Agente* next = a->next;  // a is released by the removal
            RemoveAgente(scene.agenteList, a);
            a = next;
        }
    }
    // Both branches reach this, so a new list and an emptied one start out alike.
    InitAgenteList(scene.agenteList);
}

static void EmptyObstaculos() {
    if (scene.obstaculoList == nullptr) {
        scene.obstaculoList = new ObstaculoList;
    } else {
        for (Obstaculo* o = scene.obstaculoList->head; o != nullptr;) {
            Obstaculo* next = o->next;  // o is released by the removal
            RemoveObstaculos(scene.obstaculoList, o);
            o = next;
        }
    }
    // As for the agents, a new list and an emptied one are initialised alike.
    InitObstaculoList(scene.obstaculoList);
}

void ResetScene() {
    scene.frameCount = 0;
    scene.fpsTimeBase = 0;
    EmptyAgentes();
    EmptyObstaculos();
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
