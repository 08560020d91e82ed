// Which texture slot each element of the picture is drawn with.
#pragma once

#include <cmath>
#include <cstdint>

#include "world/agente.h"

constexpr int kSlotStanding = 0;  // agent standing still; then the walking cycle's images
constexpr int kSlotWalkingEnd = kSlotStanding + 1 + kWalkingImages;  // one past the last
constexpr int kSlotRunningBackground = 11;
constexpr int kSlotFirstButton = 12;  // 12 to 17: buttons 1 to 3, each lit, then unlit
constexpr int kSlotGoal = 18;
constexpr int kSlotObstaculo = 19;
constexpr int kSlotObstaculoPreview = 20;
constexpr int kSlotEditingBackground = 21;
constexpr int kSlotHighlight = 22;
constexpr int kSlotSelectionBox = 23;

constexpr int BackgroundSlot(uint8_t running) {
    return running ? kSlotRunningBackground : kSlotEditingBackground;
}

// The walking image while the scene runs and the agent moves, else the standing one. A frame
// outside the walking cycle (never produced by the animation) shows standing rather than
// naming a slot that does not exist.
inline int SpriteSlot(const Agente& agente, uint8_t running) {
    if (!running || !agente.moving) return kSlotStanding;
    if (!(agente.frame >= 0.0f && agente.frame < static_cast<float>(kSlotWalkingEnd)))
        return kSlotStanding;
    return static_cast<int>(std::trunc(agente.frame));
}

// Buttons 1 to 3 stand for modes 1 to 3; each lit image is in the slot before its unlit one.
constexpr int ButtonSlot(int button, uint8_t lit) {
    return kSlotFirstButton + 2 * (button - 1) + (lit ? 0 : 1);
}
