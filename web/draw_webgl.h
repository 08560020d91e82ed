// What the page's platform asks of the page's drawer (web/draw_webgl.cpp) beyond gfx/draw.h.
#pragma once

// Draws what the drawer has gathered: before the browser shows the frame.
void FlushDrawing();

// The browser took the WebGL context away: every GL object is gone with it.
void ForgetGlObjects();
// The browser gave it back: the program, the buffers and every texture are made again from the
// decoded images kept, with the camera as it was.
void RemakeGlObjects();
