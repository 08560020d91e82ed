// Axis-aligned rectangular obstacles and their insertion-ordered, doubly linked list.
#pragma once

#include <cstdint>

// The four corners in order along the outline: 0 and 1 share y, 1 and 2 share x,
// 2 and 3 share y, 3 and 0 share x. They are not sorted: corner 0 is simply the first click.
struct Obstaculo {
    float x0, y0;
    float x1, y1;
    float x2, y2;
    float x3, y3;
    Obstaculo* prev;  // none at the head
    Obstaculo* next;  // none at the tail
};

struct ObstaculoList {
    Obstaculo* head;  // none when the list is empty
    Obstaculo* tail;
    int32_t count;
};

Obstaculo* CreateObstaculo(float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                           float y3);
// Forgets whatever the header held; releases nothing.
void InitObstaculoList(ObstaculoList* list);
// The record must be fresh from CreateObstaculo.
void InsertObstaculo(ObstaculoList* list, Obstaculo* obstaculo);
// Removes one record, which must be a member of the list, and releases it: read its next first.
void RemoveObstaculos(ObstaculoList* list, Obstaculo* obstaculo);
