#include "app/mouse.h"

// Stand-in until mouse editing lands: presses and motion change nothing yet.
void OnMouse(int, int, int, int) {}
void OnPassiveMotion(int, int) {}
