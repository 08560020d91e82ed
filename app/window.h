// The window's frame and reshape callbacks.
#pragma once

// One frame: draw the world, act on the mode, count the frame, swap.
void DrawScene();
void OnReshape(int width, int height);
// Leaves the window as a closed one would be, where it outlives the program (the page).
void EmptyWindow();
