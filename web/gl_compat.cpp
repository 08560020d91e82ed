// The browser's stand-ins for the calls of gfx/gl_compat.h. The GL emulation of the web
// toolchain has no gluBuild2DMipmaps, ignores gluLookAt, appends a normal or a texture coordinate
// given once inside glBegin to the vertex stream instead of keeping it as current state, and hands
// passive motion the pointer's previous position: each call here avoids one of those.

// glGenerateMipmap is declared only with the extension prototypes, before GL's header is read.
#define GL_GLEXT_PROTOTYPES
#include "gfx/gl_compat.h"

#include <GL/glext.h>
#include <GL/glut.h>
#include <emscripten.h>

#include "web/look_at.h"

// web/glut_input.js
extern "C" void CorvaneGuardInput();
extern "C" int CorvanePointerX();
extern "C" int CorvanePointerY();

namespace {

// Before main, so before glutInit hands the toolkit's input handlers to the browser.
[[maybe_unused]] const bool inputGuarded = (CorvaneGuardInput(), true);

struct Normal {
    float x, y, z;
};

Normal primitiveNormal{0, 0, 1};
void (*passiveMotion)(int, int) = nullptr;

// The pointer as the page last saw it, in canvas pixels: the toolkit's own arguments lag one
// event behind.
void OnPointerMoved(int, int) {
    if (passiveMotion != nullptr) passiveMotion(CorvanePointerX(), CorvanePointerY());
}

}  // namespace

// Every Corvane image has sides that are powers of two, which WebGL needs to make mipmaps.
void UploadMipmaps(int components, int width, int height, GLenum format, const void* pixels) {
    // WebGL takes the internal format as a format name, the same as the source's.
    const GLint internalFormat = components == 4 ? GL_RGBA : GL_RGB;
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    glGenerateMipmap(GL_TEXTURE_2D);
}

void LookAt(double eyeX, double eyeY, double eyeZ, double centreX, double centreY, double centreZ,
            double upX, double upY, double upZ) {
    const auto m = LookAtMatrix(Vec3d{eyeX, eyeY, eyeZ}, Vec3d{centreX, centreY, centreZ},
                                Vec3d{upX, upY, upZ});
    glMultMatrixf(m.data());
}

void PrimitiveNormal(float x, float y, float z) { primitiveNormal = Normal{x, y, z}; }

// The same attributes, in the same order, with every vertex.
void TexturedVertex(float s, float t, float x, float y, float z) {
    glNormal3f(primitiveNormal.x, primitiveNormal.y, primitiveNormal.z);
    glTexCoord2f(s, t);
    glVertex3f(x, y, z);
}

void RegisterPassiveMotion(void (*callback)(int px, int py)) {
    passiveMotion = callback;
    glutPassiveMotionFunc(OnPointerMoved);
}

// The toolkit's idle callback runs on a timer, drawing frames the browser never shows; its main
// loop at a rate of 0 follows the browser's animation frames instead. Main carries on after this
// call (no simulated infinite loop): the toolkit's main loop returns to the browser.
void RegisterFrameLoop(void (*frame)()) { emscripten_set_main_loop(frame, 0, false); }
