// Mouse callbacks: the toolbar, agent placement, the obstacle and selection boxes, the goal.
#pragma once

// The toolkit's button and state codes; the window checks them against its headers.
constexpr int kButtonLeft = 0;
constexpr int kButtonMiddle = 1;
constexpr int kButtonRight = 2;
constexpr int kButtonDown = 0;
constexpr int kButtonUp = 1;

void OnMouse(int button, int state, int px, int py);
void OnPassiveMotion(int px, int py);
