// Corvane: a crowd-steering demo in one window.
#include "app/keys.h"
#include "app/mouse.h"
#include "app/platform.h"
#include "app/reshape.h"
#include "app/window.h"
#include "gfx/draw.h"
#include "gfx/textures.h"
#include "world/scene.h"

constexpr int kWindowLeft = 100;  // pixels from the screen's top left
constexpr int kWindowTop = 100;

static void InitScene() {
    ResetScene();
    InitDrawing();
    LoadTextures();
}

int main(int argc, char** argv) {
    // Without a GL context nothing can be drawn; the user has been told why.
    if (!OpenWindow(&argc, argv, kWindowLeft, kWindowTop, kWindowSize, kWindowSize, "Corvane"))
        return 0;
    SetWindowCallbacks(WindowCallbacks{DrawScene, OnReshape, OnKeyboard, OnSpecialKey, OnMouse,
                                       OnMotion, OnPassiveMotion, ForgetDrawingObjects,
                                       RemakeDrawingObjects, EmptyWindow});
    InitScene();
    RunEventLoop();
    return 0;
}
