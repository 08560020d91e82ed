// The scene the step's timings share: agents and small obstacles at seeded random places.
#pragma once

#include <cstdint>
#include <random>

#include "world/scene.h"

constexpr int32_t kBenchFps = 60;         // frames per second the scene is paced at
constexpr float kSceneHalfWidth = 2.0f;   // world units: the window spans -2 to 2
constexpr float kObstacleMaxSide = 0.5f;  // world units

// A scene of `agentes` agents heading for random goals among `obstaculos` small rectangles, all
// inside the window, as a user would build it.
inline void BuildScene(int agentes, int obstaculos) {
    ResetScene();
    std::mt19937 random(20240611);
    std::uniform_real_distribution<float> coordinate(-kSceneHalfWidth, kSceneHalfWidth);
    std::uniform_real_distribution<float> side(0.1f, kObstacleMaxSide);
    for (int i = 0; i < agentes; ++i) {
        InsertAgente(scene.agenteList, CreateAgente(coordinate(random), coordinate(random), 0, 1,
                                                    coordinate(random), coordinate(random)));
    }
    for (int i = 0; i < obstaculos; ++i) {
        const float x = coordinate(random);
        const float y = coordinate(random);
        const float xb = x + side(random);
        const float yb = y + side(random);
        InsertObstaculo(scene.obstaculoList, CreateObstaculo(x, y, xb, y, xb, yb, x, yb));
    }
    scene.fps = kBenchFps;
}
