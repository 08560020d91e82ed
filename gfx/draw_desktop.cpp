// The desktop's drawer: fixed-function GL and GLU, immediate mode.
#include <GL/gl.h>
#include <GL/glu.h>

#include <type_traits>

#include "gfx/draw.h"

// MakeTexture returns and BindTexture takes GL names as uint32_t with no conversion, and the build
// stops on a platform where GLuint differs.
static_assert(std::is_same_v<GLuint, uint32_t>, "texture names are handed out as GL names");

void InitDrawing() {
    // Transparent black, the colour ClearFrame leaves behind.
    glClearColor(0, 0, 0, 0);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glShadeModel(GL_SMOOTH);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
}

// GLU scales an image whose sides are not powers of two before it builds the levels.
uint32_t MakeTexture(const TgaImage& image) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Decoded rows are packed without gaps, whatever their width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Four bytes per pixel means alpha and any other count is uploaded as RGB. The count itself is
    // the component count GLU is given.
    const GLenum format = image.bytesPerPixel == 4 ? GL_RGBA : GL_RGB;
    // An image with no pixels still gets a texture name, but no levels.
    if (image.width > 0 && image.height > 0) {
        gluBuild2DMipmaps(GL_TEXTURE_2D, image.bytesPerPixel, image.width, image.height, format,
                          GL_UNSIGNED_BYTE, image.pixels);
    }
    // No wrap mode is set here: GL's default, repeat, applies.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return texture;
}

void SetProjection(int width, int height, double fovYDegrees, float aspect, double zNear,
                   double zFar) {
    glMatrixMode(GL_PROJECTION);
    // Without the reset, gluPerspective would multiply onto the camera set before.
    glLoadIdentity();
    glViewport(0, 0, width, height);
    gluPerspective(fovYDegrees, aspect, zNear, zFar);
}

void SetView(double eyeX, double eyeY, double eyeZ, double centreX, double centreY, double centreZ,
             double upX, double upY, double upZ) {
    // Leaves the model-view matrix current, which every later PushTransform, Translate and Rotate
    // acts on, so this must come after SetProjection.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eyeX, eyeY, eyeZ, centreX, centreY, centreZ, upX, upY, upZ);
}

void ClearFrame() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }

void FinishFrame() {}

// The window's context lasts as long as the program.
void ForgetDrawingObjects() {}
void RemakeDrawingObjects() {}

void BindTexture(uint32_t texture) { glBindTexture(GL_TEXTURE_2D, texture); }

void PushTransform() { glPushMatrix(); }

void PopTransform() { glPopMatrix(); }

void Translate(float x, float y) { glTranslatef(x, y, 0); }

void Rotate(float degrees) { glRotatef(degrees, 0, 0, 1); }

// One normal, facing out of the scene plane, for the whole primitive, then the corners in the
// order given.
static void Primitive(GLenum primitive, const TexturedPoint (&corners)[4]) {
    glBegin(primitive);
    glNormal3f(0, 0, 1);
    for (const TexturedPoint& p : corners) {
        glTexCoord2f(p.s, p.t);
        glVertex3f(p.x, p.y, p.z);
    }
    glEnd();
}

void DrawQuad(const TexturedPoint (&corners)[4]) { Primitive(GL_QUADS, corners); }

void DrawOutline(const TexturedPoint (&corners)[4]) { Primitive(GL_LINE_LOOP, corners); }
