// The few GL and GLU calls that the browser's emulation of fixed-function GL gets wrong, lacks or
// makes slowly. The desktop build makes them as written; the web build (web/gl_compat.cpp) reaches
// the same picture another way. CMake links one of the two.
#pragma once

#include <GL/gl.h>

#include "gfx/tga.h"

// Builds the whole mipmap chain of the bound 2-D texture from one image of 3 or 4 components.
void UploadMipmaps(int components, int width, int height, GLenum format, const void* pixels);

// Multiplies the current matrix by the camera that looks from the eye toward the centre.
void LookAt(double eyeX, double eyeY, double eyeZ, double centreX, double centreY, double centreZ,
            double upX, double upY, double upZ);

// Between glBegin and glEnd: the normal of the whole primitive, then each vertex with its
// texture coordinate.
void PrimitiveNormal(float x, float y, float z);
void TexturedVertex(float s, float t, float x, float y, float z = 0.0f);

// Registers the callback for pointer motion with every button up.
void RegisterPassiveMotion(void (*callback)(int px, int py));

// Calls `frame` over and over for as long as the program runs: back to back on the desktop (the
// toolkit's idle callback), once per animation frame of the browser in the page, so that every
// frame drawn there is a frame shown.
void RegisterFrameLoop(void (*frame)());

// One image of an agent (its highlight or its sprite): a quad centred on (x, y), turned by `angle`
// degrees, through (-halfWidth, -halfHeight) to (halfWidth, halfHeight), with the texture of
// `slot` spanning 0 to `extent` across it.
struct AgentImage {
    int slot;
    float x, y;
    float angle;
    float halfWidth, halfHeight;
    float extent;
};

// Where every agent of a frame is drawn in a few draws (the page), these gather the agents' images
// into one texture and draw them in the order given. On the desktop each image is drawn on its
// own, as it comes: KeepAgentImage keeps nothing, BatchAgentImage takes nothing and
// DrawAgentBatch draws nothing.
//
// Called with each slot's decoded image as the textures are loaded.
void KeepAgentImage(int slot, const TgaImage& image);
// Takes the image into the frame's batch (true), or leaves its drawing to the caller (false).
bool BatchAgentImage(const AgentImage& image);
// Draws what the batch holds, over everything drawn before, and empties it.
void DrawAgentBatch();
