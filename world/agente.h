// Agents and their insertion-ordered, doubly linked list.
#pragma once

#include <cstdint>

// The walking cycle: images 1 to kWalkingImages, which an agent's frame walks through.
constexpr int kWalkingImages = 10;

struct Agente {
    float x;  // world units
    float y;
    float heading;  // degrees, counter-clockwise; the sprite is rotated by it
    float frame;    // walking-cycle position; its integer part picks the sprite
    uint8_t selected;
    uint8_t moving;  // the last step was long enough to count as walking
    float goalX;     // this agent's own copy of the goal
    float goalY;
    Agente* prev;  // none at the head
    Agente* next;  // none at the tail
};

struct AgenteList {
    Agente* head;  // none when the list is empty
    Agente* tail;
    int32_t count;
};

// A new agent is selected and standing; it is in no list yet.
Agente* CreateAgente(float x, float y, float heading, float frame, float goalX, float goalY);
// Forgets whatever the header held; releases nothing.
void InitAgenteList(AgenteList* list);
// The record must be fresh from CreateAgente.
void InsertAgente(AgenteList* list, Agente* agente);
// The record must be a member of the list. It is released: read its next before calling.
void RemoveAgente(AgenteList* list, Agente* agente);
