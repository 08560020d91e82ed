// Where the page's scene and toolbar lie, in canvas pixels (the scene's 640 by 640, origin top
// left), and the world units a pixel spans, for the page's tests and the web tools. The program's
// own numbers are in gfx/toolbar.h, app/reshape.h and world/scene.h; tests/page/layout_test.cpp
// holds these to them.
export const kCanvasSize = 640;       // pixels, both sides
export const kSceneCentre = 320;      // pixels, both axes: the world's origin, where the goal starts
export const kWorldUnitsPerPixel = 0.00625;
export const kButtonY = 610;          // amid the rows of the toolbar's band
export const kAgenteButtonX = 257;    // amid the columns that answer a press as button 1
export const kObstaculoButtonX = 318; // ... as button 2
export const kRunButtonX = 380;       // ... as button 3

// Points to press, as { x, y }.
export const kAgenteButton = { x: kAgenteButtonX, y: kButtonY };
export const kObstaculoButton = { x: kObstaculoButtonX, y: kButtonY };
export const kRunButton = { x: kRunButtonX, y: kButtonY };
