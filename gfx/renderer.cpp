#include "gfx/renderer.h"

#include <GL/gl.h>

// Stand-in until the textured renderer lands: an empty, cleared frame.
void DrawWorld() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }
void DrawToolbar(uint8_t, uint8_t, uint8_t) {}
