// The browser's stand-ins for the calls of gfx/gl_compat.h. The GL emulation of the web
// toolchain has no gluBuild2DMipmaps, ignores gluLookAt, appends a normal or a texture coordinate
// given once inside glBegin to the vertex stream instead of keeping it as current state, hands
// passive motion the pointer's previous position, and turns every glBegin and glEnd into a WebGL
// draw of its own: each call here avoids one of those.

// glGenerateMipmap is declared only with the extension prototypes, before GL's header is read.
#define GL_GLEXT_PROTOTYPES
#include "gfx/gl_compat.h"

#include <GL/glext.h>
#include <GL/glut.h>
#include <emscripten.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/slots.h"
#include "web/agent_atlas.h"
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

// Every agent of a frame in a few draws: the images an agent can show, copied into one texture
// (web/agent_atlas.h) when the first agent is drawn, and the frame's quads, turned and placed
// here, in one array drawn at once.
namespace {

// The agents' slots in the order of their cells: the standing and walking images, then the
// highlight.
constexpr int kAtlasImages = kSlotWalkingEnd + 1;
constexpr int kHighlightCell = kSlotWalkingEnd;

int AtlasCell(int slot) {
    if (slot >= kSlotStanding && slot < kSlotWalkingEnd) return slot - kSlotStanding;
    return slot == kSlotHighlight ? kHighlightCell : -1;
}

struct KeptImage {
    AtlasImage size{0, 0};
    int bytesPerPixel = 0;
    std::vector<uint8_t> pixels;
};

struct BatchVertex {
    float u, v;  // atlas coordinates
    float x, y;  // world units, in the scene plane
};

// Quads per draw: the emulation indexes a draw's vertices in 16 bits.
constexpr size_t kQuadsPerDraw = 8192;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

struct AgentBatch {
    std::array<KeptImage, kAtlasImages> kept;
    AtlasLayout layout;
    GLuint texture = 0;
    bool tried = false;  // the atlas was made, or could not be
    std::vector<BatchVertex> vertices;
};

AgentBatch batch;

// Made once, when the first agent is drawn: every image has been kept by then.
bool AtlasReady() {
    if (batch.tried) return batch.texture != 0;
    batch.tried = true;
    std::vector<AtlasImage> sizes;
    for (const KeptImage& image : batch.kept) {
        if (image.pixels.empty()) return false;
        sizes.push_back(image.size);
    }
    batch.layout = LayOutAtlas(sizes);
    if (batch.layout.width == 0) return false;
    std::vector<uint8_t> texels(static_cast<size_t>(batch.layout.width) * batch.layout.height * 4);
    for (size_t i = 0; i < batch.kept.size(); ++i) {
        const KeptImage& image = batch.kept[i];
        FillAtlasCell(batch.layout, i, image.size, image.pixels.data(), image.bytesPerPixel, texels.data());
    }
    glGenTextures(1, &batch.texture);
    glBindTexture(GL_TEXTURE_2D, batch.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    UploadMipmaps(4, batch.layout.width, batch.layout.height, GL_RGBA, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    for (KeptImage& image : batch.kept) image.pixels = std::vector<uint8_t>();
    return true;
}

}  // namespace

void KeepAgentImage(int slot, const TgaImage& image) {
    const int cell = AtlasCell(slot);
    if (cell < 0 || image.pixels == nullptr) return;
    KeptImage& kept = batch.kept[cell];
    kept.size = AtlasImage{image.width, image.height};
    kept.bytesPerPixel = image.bytesPerPixel;
    const size_t bytes = static_cast<size_t>(image.width) * image.height * image.bytesPerPixel;
    kept.pixels.assign(image.pixels, image.pixels + bytes);
}

// The quad's corners in the order of a centred quad: (-w, -h), (w, -h), (w, h), (-w, h), turned
// and moved as glTranslatef then glRotatef would.
bool BatchAgentImage(const AgentImage& image) {
    const int cell = AtlasCell(image.slot);
    if (cell < 0 || !AtlasReady()) return false;
    if (batch.vertices.size() >= 4 * kQuadsPerDraw) DrawAgentBatch();
    const AtlasImage& size = batch.kept[cell].size;
    const double radians = image.angle * kRadiansPerDegree;
    const float c = static_cast<float>(std::cos(radians));
    const float s = static_cast<float>(std::sin(radians));
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& corner : corners) {
        const float dx = corner[0] * image.halfWidth;
        const float dy = corner[1] * image.halfHeight;
        const AtlasCoordinates at = AtlasCoordinatesOf(batch.layout, cell, size, corner[0] > 0 ? image.extent : 0,
                                                       corner[1] > 0 ? image.extent : 0);
        batch.vertices.push_back(BatchVertex{at.u, at.v, image.x + (c * dx - s * dy), image.y + (s * dx + c * dy)});
    }
    return true;
}

void DrawAgentBatch() {
    if (batch.vertices.empty()) return;
    glBindTexture(GL_TEXTURE_2D, batch.texture);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, sizeof(BatchVertex), &batch.vertices[0].u);
    glVertexPointer(2, GL_FLOAT, sizeof(BatchVertex), &batch.vertices[0].x);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(batch.vertices.size()));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    batch.vertices.clear();
}
