// The window's frame and reshape callbacks.
#pragma once

constexpr int kWindowSize = 640;  // pixels, both sides

// One frame: draw the world, act on the mode, count the frame, swap.
void DrawScene();
void OnReshape(int width, int height);
