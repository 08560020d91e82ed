// Random scenes for the simulation's property and exactness tests: ordinary ones as a user
// would click them, and ones with every kind of awkward input. A seed builds the same scene in
// the desktop and the browser builds.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "tests/sim/sim_scene.h"

// Draws only the raw 32-bit numbers of mt19937, which the standard fixes bit for bit, one per
// statement: the standard libraries' distributions differ, and so does the order in which
// compilers evaluate several draws in one argument list.
struct SceneRandom {
    explicit SceneRandom(uint32_t seed) : engine(seed) {}
    uint32_t Next() { return static_cast<uint32_t>(engine()); }
    uint32_t Below(uint32_t bound) { return Next() % bound; }
    // Uniform in [lo, hi), from the top 24 bits of one draw.
    float Uniform(float lo, float hi) {
        constexpr float kUnitPerStep = 0x1p-24f;
        return lo + (hi - lo) * (static_cast<float>(Next() >> 8) * kUnitPerStep);
    }
    std::mt19937 engine;
};

struct RandomSceneOptions {
    int maxAgentes;
    int maxObstaculos;
    bool awkward;  // agents on one point and on edge samples, zero-width, huge and tiny values
};

// A coordinate of the window, or with awkward values one far outside it, tiny, or subnormal.
inline float RandomCoordinate(SceneRandom& random, bool awkward) {
    if (!awkward || random.Below(3) != 0) return random.Uniform(-2, 2);
    const float extremes[] = {1e30f,  -3e38f,  3.4e38f, 3e6f,  -1e7f, 1e5f,
                              1e-30f, -1e-40f, 0.0f,    -0.0f, 1e-20f};
    return extremes[random.Below(sizeof extremes / sizeof extremes[0])];
}

// The positions an edge of the obstacle is sampled at along x, from its smaller x.
inline std::vector<float> TopSamples(const Obstaculo& o) {
    std::vector<float> samples;
    const float xMin = o.x0 < o.x1 ? o.x0 : o.x1;
    const float xMax = o.x0 < o.x1 ? o.x1 : o.x0;
    for (float t = xMin; t <= xMax && samples.size() < 64; t += 0.1f) samples.push_back(t);
    return samples;
}

inline void AddRandomObstaculo(SceneRandom& random, bool awkward) {
    const float px = RandomCoordinate(random, awkward);
    const float py = RandomCoordinate(random, awkward);
    // Sides below 1 keep every walk along an edge short, wherever the rectangle lies.
    float qx = px + random.Uniform(0, 1);
    float qy = py - random.Uniform(0, 1);
    if (awkward && random.Below(4) == 0) qx = px;  // zero width
    if (awkward && random.Below(4) == 0) qy = py;  // zero height
    AddObstaculo(px, py, qx, qy);
}

inline void AddRandomAgente(SceneRandom& random, bool awkward) {
    const int kind = awkward ? static_cast<int>(random.Below(6)) : 0;
    const Agente* last = scene.agenteList->tail;
    const Obstaculo* o = scene.obstaculoList->head;
    float x = RandomCoordinate(random, awkward);
    float y = RandomCoordinate(random, awkward);
    if (kind == 1 && last != nullptr) {  // on the very point of another agent
        x = last->x;
        y = last->y;
    } else if (kind == 2 && o != nullptr) {  // on a sample point of an edge
        const std::vector<float> samples = TopSamples(*o);
        if (!samples.empty()) x = samples[random.Below(static_cast<uint32_t>(samples.size()))];
        y = o->y0;
    }
    const float goalX = RandomCoordinate(random, awkward);
    const float goalY = RandomCoordinate(random, awkward);
    Agente* a = AddAgente(x, y, goalX, goalY);
    a->frame = static_cast<float>(1 + random.Below(10));
}

inline void BuildRandomScene(uint32_t seed, const RandomSceneOptions& options) {
    ResetScene();
    SceneRandom random(seed);
    const int obstaculos =
        static_cast<int>(random.Below(static_cast<uint32_t>(options.maxObstaculos + 1)));
    for (int i = 0; i < obstaculos; ++i) AddRandomObstaculo(random, options.awkward);
    const int agentes =
        1 + static_cast<int>(random.Below(static_cast<uint32_t>(options.maxAgentes)));
    for (int i = 0; i < agentes; ++i) AddRandomAgente(random, options.awkward);
    const int32_t rates[] = {1, 2, 30, 60, 1000};
    scene.fps = rates[random.Below(5)];
}
