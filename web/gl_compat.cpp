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

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/slots.h"
#include "web/agent_atlas.h"
#include "web/agent_outline.h"
#include "web/look_at.h"
#include "world/vec2.h"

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
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE,
                 pixels);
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
    std::vector<uint8_t> rgba;  // until the atlas is made
    TexelBox visible{0, 0, 0, 0};
};

// Levels of each image in the atlas: 0, its full size, to 2, a quarter of it. Corvane's are drawn
// at about half their size, from level 1; a drawing that would sample a smaller level samples the
// smallest kept.
constexpr int kAtlasLevels = 3;

struct BatchVertex {
    float u, v;  // atlas coordinates
    float x, y;  // world units, in the scene plane
};

// Vertices per draw, four to a quad: the emulation indexes a draw's vertices in 16 bits.
constexpr size_t kVerticesPerDraw = 32768;

struct AgentBatch {
    std::array<KeptImage, kAtlasImages> kept;
    std::vector<AtlasImage> levelSizes;  // image i's level k at i * kAtlasLevels + k
    AtlasLayout layout;
    float pixelsPerUnit = 0;  // window pixels to a world unit, in the scene plane
    GLuint texture = 0;
    GLuint program = 0;  // none: the emulation's own
    bool tried = false;  // the atlas was made, or could not be
    std::vector<BatchVertex> vertices;
};

AgentBatch batch;

// The emulation's own program for a texture carries a colour with every vertex and multiplies each
// texel by it; the rasteriser interpolates that colour and a four-part texture coordinate for every
// pixel. The agents need the texel alone: one two-part coordinate, and nothing else, per pixel.
// The emulation still feeds the program its vertices, coordinates and matrices.
constexpr const char* kAtlasVertexShader = R"(
varying vec2 v_atlas;
void main() {
    v_atlas = gl_MultiTexCoord0.xy;
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
)";
constexpr const char* kAtlasFragmentShader = R"(
precision mediump float;
uniform sampler2D u_atlas;
varying vec2 v_atlas;
void main() {
    gl_FragColor = texture2D(u_atlas, v_atlas);
}
)";

GLuint CompiledShader(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    return compiled ? shader : 0;
}

// The program, or 0 when it cannot be made: the batch is then drawn by the emulation's own.
GLuint AtlasProgram() {
    const GLuint vertexShader = CompiledShader(GL_VERTEX_SHADER, kAtlasVertexShader);
    const GLuint fragmentShader = CompiledShader(GL_FRAGMENT_SHADER, kAtlasFragmentShader);
    if (vertexShader == 0 || fragmentShader == 0) return 0;
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) return 0;
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "u_atlas"), 0);
    glUseProgram(0);
    return program;
}

// Window pixels to a world unit in the scene plane, through the camera and viewport now set:
// the camera looks straight at the plane, so both axes have the same.
float PixelsPerUnit() {
    float projection[16], modelView[16];
    GLint viewport[4];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Column-major: the window x of the scene point (x, 0, 0).
    const auto windowX = [&](float x) {
        float eye[4];
        for (int row = 0; row < 4; ++row) eye[row] = modelView[row] * x + modelView[12 + row];
        float clip[2] = {0, 0};
        for (int row : {0, 3}) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += projection[4 * k + row] * eye[k];
            clip[row == 0 ? 0 : 1] = sum;
        }
        return clip[0] / clip[1] * static_cast<float>(viewport[2]) / 2;
    };
    return std::fabs(windowX(1) - windowX(0));
}

// Made once, when the first agent is drawn: every image has been kept by then, and the camera set.
bool AtlasReady() {
    if (batch.tried) return batch.texture != 0;
    batch.tried = true;
    std::vector<std::vector<uint8_t>> levels;
    for (const KeptImage& image : batch.kept) {
        if (image.rgba.empty()) return false;
        AtlasImage size = image.size;
        levels.push_back(image.rgba);
        batch.levelSizes.push_back(size);
        for (int level = 1; level < kAtlasLevels; ++level) {
            levels.push_back(HalvedImage(levels.back(), size.width, size.height));
            size = AtlasImage{std::max(1, size.width / 2), std::max(1, size.height / 2)};
            batch.levelSizes.push_back(size);
        }
    }
    batch.layout = LayOutAtlas(batch.levelSizes);
    batch.pixelsPerUnit = PixelsPerUnit();
    if (batch.layout.width == 0 || !(batch.pixelsPerUnit > 0)) return false;
    std::vector<uint8_t> texels(static_cast<size_t>(batch.layout.width) * batch.layout.height * 4);
    for (size_t i = 0; i < levels.size(); ++i)
        FillAtlasCell(batch.layout, i, batch.levelSizes[i], levels[i].data(), 4, texels.data());
    for (KeptImage& image : batch.kept) {
        image.visible = VisibleBox(image.size.width, image.size.height, image.rgba.data(), 4,
                                   OutlineMargin(image.size.width, image.size.height));
        image.rgba = std::vector<uint8_t>();
    }
    glGenTextures(1, &batch.texture);
    glBindTexture(GL_TEXTURE_2D, batch.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, batch.layout.width, batch.layout.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    batch.program = AtlasProgram();
    return true;
}

}  // namespace

void KeepAgentImage(int slot, const TgaImage& image) {
    const int cell = AtlasCell(slot);
    if (cell < 0 || image.pixels == nullptr) return;
    KeptImage& kept = batch.kept[cell];
    kept.size = AtlasImage{image.width, image.height};
    const size_t texels = static_cast<size_t>(image.width) * image.height;
    kept.rgba.resize(texels * 4);
    for (size_t i = 0; i < texels; ++i) {
        const uint8_t* from = image.pixels + i * image.bytesPerPixel;
        uint8_t* to = kept.rgba.data() + i * 4;
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
        to[3] = image.bytesPerPixel == 4 ? from[3] : 255;
    }
}

// The box of the image's visible texels within the part of it that the texture extent shows, as
// a quad: each corner placed where the centred quad's texture puts that texel, then turned and
// moved as glTranslatef then glRotatef would.
bool BatchAgentImage(const AgentImage& image) {
    const int cell = AtlasCell(image.slot);
    if (cell < 0 || !AtlasReady()) return false;
    // The window may change size while Corvane runs, and with it the level GL would read: measured
    // again as each frame's batch begins. A window of no size keeps the last measure.
    if (batch.vertices.empty()) {
        const float pixelsPerUnit = PixelsPerUnit();
        if (pixelsPerUnit > 0) batch.pixelsPerUnit = pixelsPerUnit;
    }
    const KeptImage& kept = batch.kept[cell];
    const float width = static_cast<float>(kept.size.width);
    const float height = static_cast<float>(kept.size.height);
    const TexelBox box = ClippedBox(kept.visible, image.extent * width, image.extent * height);
    if (IsEmpty(box)) return true;
    if (batch.vertices.size() + 4 > kVerticesPerDraw) DrawAgentBatch();
    const double radians = image.angle * kRadiansPerDegree;
    const float c = static_cast<float>(std::cos(radians));
    const float s = static_cast<float>(std::sin(radians));
    // Texels of the image to a window pixel along its width and its height, as drawn.
    const double alongWidth = image.extent * width / (2.0 * image.halfWidth * batch.pixelsPerUnit);
    const double alongHeight =
        image.extent * height / (2.0 * image.halfHeight * batch.pixelsPerUnit);
    const size_t level = static_cast<size_t>(
        cell * kAtlasLevels +
        std::min(MipmapLevel(alongWidth, alongHeight, image.angle), kAtlasLevels - 1));
    const auto place = [&](float x, float y) {
        const float si = x / width;
        const float ti = y / height;
        const float dx = (2 * si / image.extent - 1) * image.halfWidth;
        const float dy = (2 * ti / image.extent - 1) * image.halfHeight;
        const AtlasCoordinates at =
            AtlasCoordinatesOf(batch.layout, level, batch.levelSizes[level], si, ti);
        batch.vertices.push_back(
            BatchVertex{at.u, at.v, image.x + (c * dx - s * dy), image.y + (s * dx + c * dy)});
    };
    place(box.xMin, box.yMin);
    place(box.xMax, box.yMin);
    place(box.xMax, box.yMax);
    place(box.xMin, box.yMax);
    return true;
}

void DrawAgentBatch() {
    if (batch.vertices.empty()) return;
    glBindTexture(GL_TEXTURE_2D, batch.texture);
    if (batch.program != 0) glUseProgram(batch.program);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, sizeof(BatchVertex), &batch.vertices[0].u);
    glVertexPointer(2, GL_FLOAT, sizeof(BatchVertex), &batch.vertices[0].x);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(batch.vertices.size()));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    if (batch.program != 0) glUseProgram(0);
    batch.vertices.clear();
}
