// Building scenes for the simulation tests, and keeping a copy of their agents.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "world/scene.h"

// An agent facing heading 0 at walking frame 1.
inline Agente* AddAgente(float x, float y, float goalX, float goalY) {
    Agente* a = CreateAgente(x, y, 0, 1, goalX, goalY);
    InsertAgente(scene.agenteList, a);
    return a;
}

// An agent with its goal where it stands: only the other agents and obstacles move it.
inline Agente* AddStandingAgente(float x, float y) { return AddAgente(x, y, x, y); }

// An obstacle as two clicks make it: corners P, (Q.x, P.y), Q, (P.x, Q.y).
inline Obstaculo* AddObstaculo(float px, float py, float qx, float qy) {
    Obstaculo* o = CreateObstaculo(px, py, qx, py, qx, qy, px, qy);
    InsertObstaculo(scene.obstaculoList, o);
    return o;
}

// What the simulation writes of an agent.
struct AgenteState {
    float x, y, heading, frame;
    uint8_t moving;
};

inline std::vector<AgenteState> SaveAgentes() {
    std::vector<AgenteState> saved;
    for (const Agente* a = scene.agenteList->head; a != nullptr; a = a->next) {
        saved.push_back(AgenteState{a->x, a->y, a->heading, a->frame, a->moving});
    }
    return saved;
}

inline void RestoreAgentes(const std::vector<AgenteState>& saved) {
    size_t i = 0;
    for (Agente* a = scene.agenteList->head; a != nullptr; a = a->next, ++i) {
        a->x = saved[i].x;
        a->y = saved[i].y;
        a->heading = saved[i].heading;
        a->frame = saved[i].frame;
        a->moving = saved[i].moving;
    }
}

// The agents after each of `frames` steps taken by `step()`, starting from `start`.
template <typename Step>
std::vector<std::vector<AgenteState>> RunFrames(Step step, const std::vector<AgenteState>& start,
                                                int frames) {
    RestoreAgentes(start);
    std::vector<std::vector<AgenteState>> history;
    for (int frame = 0; frame < frames; ++frame) {
        step();
        history.push_back(SaveAgentes());
    }
    return history;
}

inline bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
