// Frame-rate measurement and the per-frame animation it paces.
#pragma once

#include <cstdint>

// Counts one frame drawn at elapsedMs (the toolkit's clock) and, about once a second,
// measures fps.
void CountFrameAt(int32_t elapsedMs);
// Advances every agent's walking cycle and the goal marker's spin by one frame.
void AnimateScene();
