// The window's frame and reshape callbacks.
#pragma once

// One frame: draw the world, act on the mode, count the frame, swap.
void DrawScene();
void OnReshape(int width, int height);
