// Frame-rate measurement and the per-frame animation it paces.
#pragma once

#include <cstdint>

// Counts one frame drawn at elapsedMs (the toolkit's clock) and, at the first frame more than
// 1000 ms after the last measurement, sets fps to the whole frames per second since then. The
// clock is a wrapping 32-bit count: measurements carry on across its wrap.
void CountFrameAt(int32_t elapsedMs);
// Advances every agent's walking cycle and the goal marker's spin by one frame's share of a
// second. Before a frame rate is measured (fps 0) nothing advances; at fps 1 a frame is brought
// back into [1, 11) by as many steps of 10 as it takes.
void AnimateScene();
