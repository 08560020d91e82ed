/*
 * Builds rectangular obstacles and keeps them in order of insertion, through the same shared
 * append and removal that the agent list uses.
 */
#include "world/obstaculo.h"

#include <new>

#include "world/linked_list.h"

// The corners are stored as given and never checked, so the caller must pass them in outline
// order.
Obstaculo* CreateObstaculo(float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                           float y3) {
    // On exhausted memory there is no obstacle; the caller places none.
    return new (std::nothrow) Obstaculo{x0, y0, x1, y1, x2, y2, x3, y3, nullptr, nullptr};
}

void InitObstaculoList(ObstaculoList* list) { *list = ObstaculoList{nullptr, nullptr, 0}; }

void InsertObstaculo(ObstaculoList* list, Obstaculo* obstaculo) { AppendRecord(list, obstaculo); }

void RemoveObstaculos(ObstaculoList* list, Obstaculo* obstaculo) {
    // A null argument prints this message; the record is then neither unlinked nor released.
    RemoveRecord(list, obstaculo, "[Obstaculo][RemoveObstaculos] ERROR!! Null pointer received!");
}
