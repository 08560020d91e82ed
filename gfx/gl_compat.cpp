/*
 * Desktop side of the compatibility calls: each forwards straight to GLU, GL or freeglut with the
 * arguments given. The agent-batch calls keep and draw nothing, and BatchAgentImage always answers
 * false, so the caller draws each agent image itself.
 */
#include "gfx/gl_compat.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

void UploadMipmaps(int components, int width, int height, GLenum format, const void* pixels) {
    gluBuild2DMipmaps(GL_TEXTURE_2D, components, width, height, format, GL_UNSIGNED_BYTE, pixels);
}

void LookAt(double eyeX, double eyeY, double eyeZ, double centreX, double centreY, double centreZ,
            double upX, double upY, double upZ) {
    gluLookAt(eyeX, eyeY, eyeZ, centreX, centreY, centreZ, upX, upY, upZ);
}

void PrimitiveNormal(float x, float y, float z) { glNormal3f(x, y, z); }

void TexturedVertex(float s, float t, float x, float y, float z) {
    glTexCoord2f(s, t);
    glVertex3f(x, y, z);
}

void RegisterPassiveMotion(void (*callback)(int px, int py)) { glutPassiveMotionFunc(callback); }

// The toolkit calls frame whenever its event loop has nothing else to do.
void RegisterFrameLoop(void (*frame)()) { glutIdleFunc(frame); }

void KeepAgentImage(int, const TgaImage&) {}

bool BatchAgentImage(const AgentImage&) { return false; }

void DrawAgentBatch() {}
