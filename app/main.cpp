// Corvane: a crowd-steering demo in one window.
#include <GL/glut.h>

#include "app/keys.h"
#include "app/mouse.h"
#include "app/reshape.h"
#include "app/window.h"
#include "gfx/gl_compat.h"
#include "gfx/textures.h"
#include "world/scene.h"

static_assert(kKeyEscape == 27 && kKeySpace == 32 && kSpecialKeyF3 == GLUT_KEY_F3);
static_assert(kButtonLeft == GLUT_LEFT_BUTTON && kButtonMiddle == GLUT_MIDDLE_BUTTON &&
              kButtonRight == GLUT_RIGHT_BUTTON);
static_assert(kButtonDown == GLUT_DOWN && kButtonUp == GLUT_UP);

constexpr int kWindowLeft = 100;  // pixels from the screen's top left
constexpr int kWindowTop = 100;

static void InitScene() {
    ResetScene();
    glClearColor(0, 0, 0, 0);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glShadeModel(GL_SMOOTH);
    // No depth test and no lighting: later drawing covers earlier, transparent texels show through.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    LoadTextures();
}

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowPosition(kWindowLeft, kWindowTop);
    glutInitWindowSize(kWindowSize, kWindowSize);
    glutCreateWindow("Corvane");

    glutDisplayFunc(DrawScene);
    RegisterFrameLoop(DrawScene);
    glutReshapeFunc(OnReshape);
    glutKeyboardFunc(OnKeyboard);
    glutSpecialFunc(OnSpecialKey);
    glutMouseFunc(OnMouse);
    glutMotionFunc(OnMotion);
    RegisterPassiveMotion(OnPassiveMotion);

    InitScene();
    glutMainLoop();
    return 0;
}
