#include "sim/clock.h"

// Stand-ins until the simulation lands.
void CountFrameAt(int32_t) {}
void AnimateScene() {}
