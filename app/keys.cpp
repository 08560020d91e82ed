#include "app/keys.h"

#include <cstdio>

#include "world/scene.h"

void OnKeyboard(unsigned char key, int, int) {
    if (key == kKeyEscape) EndProgram(0);
    if (key == kKeySpace) ResetScene();
}

void OnSpecialKey(int key, int px, int py) {
    if (key != kSpecialKeyF3) return;
    std::printf("PIXELS: x %d,y %d\n", px, py);
    std::printf("RELATIVO: x %f,y %f\n", PixelToWorldX(px), PixelToWorldY(py));
    std::printf("FPS: %d\n", scene.fps);
    // Standard output may be a pipe watched by another program: never leave lines behind.
    std::fflush(stdout);
}
