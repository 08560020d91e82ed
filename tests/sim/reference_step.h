// The potential-field step written plainly: heap vectors made, combined and released one
// operation at a time, in the defined order, with pow for every power. The simulation's own step
// must give the same bits.
#pragma once

#include <cmath>

#include "sim/edge.h"
#include "world/scene.h"
#include "world/vec2.h"

// Adds the term to *sum unless the new sum would not be finite.
inline void ReferenceAddTerm(Vec2** sum, const Vec2* term) {
    Vec2* next = AddVec2(*sum, term);
    if (std::isfinite(next->x) && std::isfinite(next->y)) {
        FreeVec2(*sum);
        *sum = next;
    } else {
        FreeVec2(next);
    }
}

// Adds the push of `source` on p, 4e-7 / d^4 or 5e-7 / d^5 long.
inline void ReferenceAddPush(Vec2** sum, const Vec2* p, const Vec2* source, float gain,
                             double exponent) {
    Vec2* r = DiffVec2(source, p);
    const float d = LengthVec2(r);
    NormalizeVec2(r);
    ScaleVec2(r, static_cast<float>(gain / std::pow(d, exponent)));
    ReferenceAddTerm(sum, r);
    FreeVec2(r);
}

inline void ReferenceStepSimulation() {
    scene.maxStep = 1.5f / static_cast<float>(scene.fps);
    if (scene.fps <= 0) return;
    for (Agente* a = scene.agenteList->head; a != nullptr; a = a->next) {
        Vec2* p = MakeVec2(a->x, a->y);
        Vec2* g = MakeVec2(a->goalX, a->goalY);
        Vec2* s = DiffVec2(p, g);
        const float goalDistance = LengthVec2(s);
        NormalizeVec2(s);
        ScaleVec2(s, static_cast<float>(0.01f * std::pow(goalDistance, 1.5)));
        if (!std::isfinite(s->x) || !std::isfinite(s->y)) {
            FreeVec2(s);
            s = MakeVec2(0, 0);
        }
        for (Agente* b = scene.agenteList->head; b != nullptr; b = b->next) {
            if (b == a) continue;
            Vec2* q = MakeVec2(b->x, b->y);
            ReferenceAddPush(&s, p, q, 4e-7f, 4);
            FreeVec2(q);
        }
        for (Obstaculo* o = scene.obstaculoList->head; o != nullptr; o = o->next) {
            EdgeSpan* e = NearestEdge(p, o);
            if (e->hi > e->lo) {
                float t = e->lo;
                do {
                    Vec2* sample = e->axis == 'x' ? MakeVec2(t, e->fixed) : MakeVec2(e->fixed, t);
                    ReferenceAddPush(&s, p, sample, 5e-7f, 5);
                    FreeVec2(sample);
                    t = static_cast<float>(t + 0.1);
                } while (t < e->hi);
            }
            FreeEdgeSpan(e);
        }
        const float m = LengthVec2(s);
        if (m > scene.maxStep) {
            NormalizeVec2(s);
            ScaleVec2(s, scene.maxStep);
        }
        a->moving = m >= 0.016 / scene.fps ? 1 : 0;
        Vec2* polar = Vec2ToPolar(s);
        if (polar->y > 0) a->heading = polar->x + 90;
        a->x = a->x + s->x;
        a->y = a->y + s->y;
        FreeVec2(polar);
        FreeVec2(s);
        FreeVec2(g);
        FreeVec2(p);
    }
}
