// Draws one frame of the scene: the world, then the toolbar over it.
#pragma once

#include <cstdint>

void DrawWorld();
void DrawToolbar(uint8_t agenteLit, uint8_t obstaculoLit, uint8_t runLit);
