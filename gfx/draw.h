// The drawing layer under the renderer: the few things the renderer asks of GL, in the words of
// fixed-function GL, and what the end of a frame and a lost context ask of a drawer. The desktop
// (gfx/draw_desktop.cpp) makes those very calls; the page (gfx/webgl/draw_webgl.cpp) draws the same
// picture with WebGL. CMake links one of the two.
#pragma once

#include <cstdint>

#include "gfx/tga.h"

// Once, with the window's context current: blending with the source's alpha, texturing on, no
// depth test, so later drawing covers earlier and transparent texels show what lies beneath.
void InitDrawing();

// A mipmapped texture made from the image, filtered linearly within the nearest level, repeating
// past its edges; its name for BindTexture, never 0. How a drawer keeps it is its own choice, made
// from the image alone.
uint32_t MakeTexture(const TgaImage& image);

// The camera: the viewport of `width` by `height` device pixels, the whole drawing surface, and a
// perspective of `fovYDegrees` upward, then the view from the eye toward the centre. Replaces any
// camera set before.
void SetProjection(int width, int height, double fovYDegrees, float aspect, double zNear,
                   double zFar);
void SetView(double eyeX, double eyeY, double eyeZ, double centreX, double centreY, double centreZ,
             double upX, double upY, double upZ);

// Clears the colour and the depth of the whole frame.
void ClearFrame();

// Before the frame is shown: draws what the drawer has held back. The desktop's draws each call as
// it comes and holds nothing back.
void FinishFrame();
// The platform's GL context was taken away (a browser may do it to a page), and every GL object
// with it: the drawer stops drawing. Never on the desktop.
void ForgetDrawingObjects();
// The context is back: the drawer makes its GL objects again from what it kept and draws again,
// with the camera as it was. Never on the desktop.
void RemakeDrawingObjects();

void BindTexture(uint32_t texture);

// The placing of what is drawn next, on a stack: Translate and Rotate (degrees, counter-clockwise
// in the scene plane) apply to what follows, up to the PopTransform of the PushTransform before.
void PushTransform();
void PopTransform();
void Translate(float x, float y);
void Rotate(float degrees);

struct TexturedPoint {
    float s, t;     // texture coordinates
    float x, y, z;  // world units
};

// The bound texture over the four corners, in order around the quad.
void DrawQuad(const TexturedPoint (&corners)[4]);
// The outline through the four corners, closed, coloured by the bound texture.
void DrawOutline(const TexturedPoint (&corners)[4]);
