#include "app/window.h"

#include "app/camera.h"
#include "app/platform.h"
#include "app/reshape.h"
#include "gfx/draw.h"
#include "gfx/renderer.h"
#include "sim/clock.h"
#include "sim/step.h"
#include "world/scene.h"

static void CountFrame() { CountFrameAt(ElapsedMilliseconds()); }

void DrawScene() {
    // Drawn with the previous frame's `running`: a mode change shows one frame late.
    DrawWorld();
    switch (scene.mode) {
        case MODE_AGENTE:
            scene.running = 0;
            DrawToolbar(1, 0, 0);
            break;
        case MODE_OBSTACULO:
            scene.running = 0;
            DrawToolbar(0, 1, 0);
            break;
        case MODE_RUN:
            scene.running = 1;
            DrawToolbar(0, 0, 1);
            AnimateScene();
            StepSimulation();
            break;
        default: break;
    }
    CountFrame();
    FinishFrame();
    ShowFrame();
}

void EmptyWindow() { ClearFrame(); }

void OnReshape(int width, int height) {
    // The rest of this call works with the size given, whether or not it snaps back.
    if (ShouldSnapToSquare(width, height)) RequestWindowSize(kWindowSize, kWindowSize);
    SetProjection(width, height, kFieldOfViewDegrees, ProjectionAspect(width, height), kNearPlane,
                  kFarPlane);
    SetView(0, 0, kEyeDistance, 0, 0, -1, 0, 1, 0);
}
