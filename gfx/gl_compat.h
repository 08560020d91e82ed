// The few GL and GLU calls that the browser's emulation of fixed-function GL gets wrong or
// lacks. The desktop build makes them as written; the web build (web/gl_compat.cpp) reaches
// the same picture another way. CMake links one of the two.
#pragma once

#include <GL/gl.h>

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
