// Keyboard and drag callbacks: Escape quits, space resets, F3 prints diagnostics.
#pragma once

// The toolkit's codes for the keys Corvane answers; the window checks them against its headers.
constexpr unsigned char kKeyEscape = 27;
constexpr unsigned char kKeySpace = 32;
constexpr int kSpecialKeyF3 = 3;

void OnKeyboard(unsigned char key, int px, int py);
void OnSpecialKey(int key, int px, int py);
// Dragging with a button held has no effect.
void OnMotion(int px, int py);
