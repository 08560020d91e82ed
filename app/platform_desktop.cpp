// The desktop's platform: a freeglut window.
#include <GL/glut.h>

#include <cstdlib>

#include "app/platform.h"

// Corvane's codes are freeglut's, and its positions the window's pixels: the toolkit's callbacks
// are Corvane's, handed what the toolkit gives them. The keyboard callback gets ASCII.
static_assert(kKeyEscape == 27 && kKeySpace == 32 && kSpecialKeyF3 == GLUT_KEY_F3);
static_assert(kButtonLeft == GLUT_LEFT_BUTTON && kButtonMiddle == GLUT_MIDDLE_BUTTON &&
              kButtonRight == GLUT_RIGHT_BUTTON);
static_assert(kButtonDown == GLUT_DOWN && kButtonUp == GLUT_UP);

bool OpenWindow(int* argc, char** argv, int left, int top, int width, int height,
                const char* title) {
    glutInit(argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowPosition(left, top);
    glutInitWindowSize(width, height);
    // Without a display the toolkit ends the program itself.
    glutCreateWindow(title);
    return true;
}

// The frame is both the display and the idle callback: frames are drawn back to back.
void SetWindowCallbacks(const WindowCallbacks& callbacks) {
    glutDisplayFunc(callbacks.frame);
    glutIdleFunc(callbacks.frame);
    glutReshapeFunc(callbacks.reshape);
    glutKeyboardFunc(callbacks.keyboard);
    glutSpecialFunc(callbacks.specialKey);
    glutMouseFunc(callbacks.mouse);
    glutMotionFunc(callbacks.motion);
    glutPassiveMotionFunc(callbacks.passiveMotion);
}

void RunEventLoop() { glutMainLoop(); }

int ElapsedMilliseconds() { return glutGet(GLUT_ELAPSED_TIME); }

void ShowFrame() { glutSwapBuffers(); }

void RequestWindowSize(int width, int height) { glutReshapeWindow(width, height); }

// At once, releasing nothing first.
void EndProgram(int status) { std::exit(status); }
