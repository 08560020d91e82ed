// Mouse callbacks: the toolbar, agent placement, the obstacle and selection boxes, the goal.
#pragma once

#include "app/platform.h"

// Positions are scene pixels (app/platform.h), origin top left; the platform may report them
// outside the scene.
void OnMouse(int button, int state, int px, int py);
// The pointer moved with every button up: the free corner of an open rectangle follows it.
void OnPassiveMotion(int px, int py);

// Toolbar hit test: sets the mode of the button under the point, if any.
void PickMode(int px, int py);
// A new agent at the point, selected, heading for the current goal.
void PlaceAgente(int px, int py);
// One click of the two-click obstacle: the first sets a corner, the second creates it.
void ClickObstaculo(int px, int py);
// One click of the two-click selection box: the second selects what lies inside.
void ClickSelection(int px, int py);
// Selects the agents inside the rectangle, bounds included, and deselects all others.
// World units; the corners may come in either order.
void SelectInRect(float xa, float xb, float ya, float yb);
