// Keyboard and drag callbacks: Escape quits, space resets, F3 prints diagnostics.
#pragma once

#include "app/platform.h"

void OnKeyboard(unsigned char key, int px, int py);
void OnSpecialKey(int key, int px, int py);
// Dragging with a button held has no effect.
inline void OnMotion(int, int) {}
