/*
 * Builds agents and keeps them in order of insertion, handing every append and removal to the
 * shared list templates.
 */
#include "world/agente.h"

#include <new>

#include "world/linked_list.h"

Agente* CreateAgente(float x, float y, float heading, float frame, float goalX, float goalY) {
    // On exhausted memory there is no agent; the caller places none.
    return new (std::nothrow) Agente{x, y, heading, frame, 1, 0, goalX, goalY, nullptr, nullptr};
}

void InitAgenteList(AgenteList* list) { *list = AgenteList{nullptr, nullptr, 0}; }

void InsertAgente(AgenteList* list, Agente* agente) { AppendRecord(list, agente); }

void RemoveAgente(AgenteList* list, Agente* agente) {
    // With a null list or record, this message is printed and nothing changes; on a list whose
    // count is zero, nothing happens silently.
    RemoveRecord(list, agente, "[Agente][RemoveAgente] ERROR!! Null pointer received!");
}
