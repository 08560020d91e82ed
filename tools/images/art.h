// The pictures of Corvane's 24 images, each drawn into a fresh canvas.
#pragma once

#include "tools/images/canvas.h"

// The person seen from above, facing the bottom row. Pose 0 stands; poses 1 to 10 are one
// walking cycle, each a tenth of a stride further on.
Canvas DrawAgente(int pose);
constexpr int kWalkingPoses = 10;

// Seamless tiles for the background quad, which repeats them ten times each way.
Canvas DrawRunningBackground();  // a floor of stone slabs
Canvas DrawEditingBackground();  // a blueprint grid

enum class ButtonIcon { kAgente, kObstaculo, kRun };
Canvas DrawButton(ButtonIcon icon, bool lit);

Canvas DrawGoal();
// A wooden crate, made of straight boards only so that it can be stretched over any rectangle.
Canvas DrawObstaculo();
Canvas DrawObstaculoPreview();  // the crate, pale and half transparent
Canvas DrawHighlight();
Canvas DrawSelectionBox();

// The colour transparent pixels of each picture carry (see PixelColour).
extern const Colour kAgenteMatte;
extern const Colour kGoalMatte;
extern const Colour kHighlightMatte;
extern const Colour kObstaculoMatte;
