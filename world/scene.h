// The scene state: every value the callbacks share, in one process-wide record.
#pragma once

#include <cstdint>

#include "world/agente.h"
#include "world/obstaculo.h"

// GL texture names the scene holds, one per image the program loads at start.
constexpr int kTextureSlots = 24;

constexpr int16_t MODE_AGENTE = 1;     // left clicks place agents
constexpr int16_t MODE_OBSTACULO = 2;  // left clicks place obstacle corners
constexpr int16_t MODE_RUN = 3;        // agents move; left clicks select, right clicks set the goal

// A rectangle being drawn with two clicks: (x1, y1) the first corner, (x2, y2) the second
// or, in a preview, the corner that follows the pointer. World units.
struct Corners {
    float y1, y2, x1, x2;
};

struct SceneState {
    float maxStep;        // world units per frame, refreshed by every simulation step
    uint8_t running;      // 1 while mode 3 is in force, as of the last drawn frame
    int32_t fpsTimeBase;  // ms, elapsed time of the last frame-rate measurement
    int32_t frameCount;   // frames since fpsTimeBase
    int32_t fps;          // whole frames per second; 0 until the first measurement
    uint32_t textures[kTextureSlots];
    ObstaculoList* obstaculoList;
    AgenteList* agenteList;
    int32_t selectionCornerSet;
    Corners selectionPreview;
    Corners selectionCorners;
    uint8_t selecting;  // a selection box has its first corner
    Corners obstaculoPreview;
    int32_t obstaculoCornerSet;
    Corners obstaculoCorners;
    uint8_t placingObstaculo;  // an obstacle has its first corner
    float goalAngle;           // degrees, the spin of the goal marker
    float goalY;
    float goalX;
    int16_t mode;
};

extern SceneState scene;

// Empties both lists (releasing every record), closes any open editor and returns to mode 1
// with the goal at the origin. Frame rate, speed limit and textures survive.
void ResetScene();

// Scene pixels (origin top left, y down) to world units (origin centre, y up).
constexpr double kWorldUnitsPerPixel = 0.00625;
constexpr double PixelToWorldX(int px) { return px * kWorldUnitsPerPixel - 2.0; }
constexpr double PixelToWorldY(int py) { return 2.0 - py * kWorldUnitsPerPixel; }
