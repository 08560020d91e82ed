// The page's drawer: WebGL through the toolchain's GLES2 headers. One shader program draws
// everything; the quads go into one buffer, drawn when the texture changes. The small cut-outs
// drawn over the scene, the agents' images among them, share one texture (gfx/webgl/agent_atlas.h),
// so that the agents of a frame are drawn at once, each as the box of its visible texels
// (gfx/webgl/agent_outline.h). The decoded images are kept, so that a lost context can be made
// whole again.
#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "gfx/draw.h"
#include "gfx/webgl/agent_atlas.h"
#include "gfx/webgl/agent_outline.h"
#include "gfx/webgl/camera_matrices.h"
#include "world/vec2.h"

namespace {

constexpr const char* kVertexShader = R"(
uniform mat4 u_camera;
attribute vec3 a_position;
attribute vec2 a_texture;
varying vec2 v_texture;
void main() {
    v_texture = a_texture;
    gl_Position = u_camera * vec4(a_position, 1.0);
}
)";
// The ground repeats its image ten times across: texture coordinates need more than mediump's
// eleven bits where the device has them.
constexpr const char* kFragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D u_image;
varying vec2 v_texture;
void main() {
    gl_FragColor = texture2D(u_image, v_texture);
}
)";

struct Vertex {
    float x, y, z;  // world units
    float s, t;
};

// Two triangles to a quad, their corners indexed in 16 bits.
constexpr size_t kQuadsPerDraw = 65536 / 4;
constexpr GLsizei kIndicesPerQuad = 6;

// Levels of each sprite in the atlas: 0, its full size, to 2, a quarter of it. Corvane's are
// drawn at about half their size, from level 1; a drawing that would sample a smaller level
// samples the smallest kept.
constexpr int kAtlasLevels = 3;

// A decoded image, four bytes a texel, and the GL texture made of it while the context lasts.
struct KeptTexture {
    int width = 0, height = 0;  // texels
    std::vector<uint8_t> rgba;
    bool sprite = false;  // shares the atlas (SharesAtlas)
    GLuint name = 0;
    int atlasCell = -1;            // its place among the sprites, in the order they were made
    TexelBox visible{0, 0, 0, 0};  // the texels that can colour a pixel
};

// What PushTransform keeps: the rotation and the translation of the scene plane, and the angle
// turned, in degrees.
struct Transform {
    float a = 1, b = 0, c = 0, d = 1;  // x' = a x + b y + tx, y' = c x + d y + ty
    float tx = 0, ty = 0;
    float degrees = 0;
};

struct Atlas {
    bool laidOut = false;  // tried: the layout is made, or the sprites cannot share one texture
    AtlasLayout layout;
    std::vector<AtlasImage> levelSizes;  // sprite i's level k at i * kAtlasLevels + k
    GLuint name = 0;
};

struct Drawer {
    std::vector<KeptTexture> textures;  // a texture's name for the renderer is its index + 1
    Atlas atlas;
    GLuint program = 0, vertexBuffer = 0, indexBuffer = 0;
    GLint cameraUniform = -1;
    bool lost = false;

    int viewportWidth = 0, viewportHeight = 0;
    std::array<double, 16> projection{};
    std::array<double, 16> view{};
    std::array<float, 16> camera{};
    float pixelsPerUnit = 0;  // device pixels to a world unit, in the scene plane

    Transform transform;
    std::vector<Transform> stack;
    uint32_t bound = 0;

    std::vector<Vertex> vertices;  // the quads gathered for one draw
    GLuint batchTexture = 0;
};

Drawer drawer;

GLuint CompiledShader(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

void MakeProgram() {
    const GLuint vertexShader = CompiledShader(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragmentShader = CompiledShader(GL_FRAGMENT_SHADER, kFragmentShader);
    drawer.program = glCreateProgram();
    glAttachShader(drawer.program, vertexShader);
    glAttachShader(drawer.program, fragmentShader);
    glBindAttribLocation(drawer.program, 0, "a_position");
    glBindAttribLocation(drawer.program, 1, "a_texture");
    glLinkProgram(drawer.program);
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    glUseProgram(drawer.program);
    glUniform1i(glGetUniformLocation(drawer.program, "u_image"), 0);
    drawer.cameraUniform = glGetUniformLocation(drawer.program, "u_camera");
}

void MakeBuffers() {
    std::vector<uint16_t> indices(kQuadsPerDraw * kIndicesPerQuad);
    for (size_t quad = 0; quad < kQuadsPerDraw; ++quad) {
        const auto first = static_cast<uint16_t>(4 * quad);
        const uint16_t corners[kIndicesPerQuad] = {
            first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
            first, static_cast<uint16_t>(first + 2), static_cast<uint16_t>(first + 3)};
        std::copy(std::begin(corners), std::end(corners), &indices[quad * kIndicesPerQuad]);
    }
    glGenBuffers(1, &drawer.indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, drawer.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)), indices.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &drawer.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, drawer.vertexBuffer);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, s)));
}

// Every image of Corvane's has sides that are powers of two, which WebGL needs for mipmaps and
// for repeating; another is drawn once across, from its full size.
void Upload(KeptTexture& texture) {
    glGenTextures(1, &texture.name);
    glBindTexture(GL_TEXTURE_2D, texture.name);
    if (texture.width == 0 || texture.height == 0) return;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture.width, texture.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, texture.rgba.data());
    if (IsPowerOfTwo(texture.width) && IsPowerOfTwo(texture.height)) {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// The sprites' levels, each in its cell, as one texture without mipmaps: each drawing reads the
// level GL would have chosen for it.
void UploadAtlas() {
    std::vector<uint8_t> texels(static_cast<size_t>(drawer.atlas.layout.width) *
                                drawer.atlas.layout.height * 4);
    for (const KeptTexture& texture : drawer.textures) {
        if (texture.atlasCell < 0) continue;
        std::vector<uint8_t> level = texture.rgba;
        for (int k = 0; k < kAtlasLevels; ++k) {
            const size_t index = static_cast<size_t>(texture.atlasCell * kAtlasLevels + k);
            const AtlasImage size = drawer.atlas.levelSizes[index];
            FillAtlasCell(drawer.atlas.layout, index, size, level.data(), 4, texels.data());
            if (k + 1 < kAtlasLevels) level = HalvedImage(level, size.width, size.height);
        }
    }
    glGenTextures(1, &drawer.atlas.name);
    glBindTexture(GL_TEXTURE_2D, drawer.atlas.name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, drawer.atlas.layout.width, drawer.atlas.layout.height,
                 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// Once, when the first sprite is drawn: every image is made by then. Sprites that cannot share
// one texture are drawn from their own.
void LayOutSprites() {
    drawer.atlas.laidOut = true;
    int cells = 0;
    for (KeptTexture& texture : drawer.textures) {
        if (!texture.sprite || texture.width == 0 || texture.height == 0) continue;
        texture.atlasCell = cells++;
        AtlasImage size{texture.width, texture.height};
        for (int k = 0; k < kAtlasLevels; ++k) {
            drawer.atlas.levelSizes.push_back(size);
            size = AtlasImage{std::max(1, size.width / 2), std::max(1, size.height / 2)};
        }
        texture.visible = VisibleBox(texture.width, texture.height, texture.rgba.data(), 4,
                                     OutlineMargin(texture.width, texture.height));
    }
    drawer.atlas.layout = LayOutAtlas(drawer.atlas.levelSizes);
    if (drawer.atlas.layout.width == 0) {
        for (KeptTexture& texture : drawer.textures) texture.atlasCell = -1;
        return;
    }
    if (!drawer.lost) UploadAtlas();
}

// Device pixels to a world unit in the scene plane, through the camera and the viewport: the
// camera looks straight at the plane, so both axes have the same.
float PixelsPerUnit() {
    const auto deviceX = [](double x) {
        const std::array<float, 16>& m = drawer.camera;
        const double clipX = m[0] * x + m[12];
        const double clipW = m[3] * x + m[15];
        return clipX / clipW * drawer.viewportWidth / 2;
    };
    return static_cast<float>(std::fabs(deviceX(1) - deviceX(0)));
}

// Column-major, as GL keeps its matrices.
std::array<double, 16> Product(const std::array<double, 16>& p, const std::array<double, 16>& q) {
    std::array<double, 16> m{};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += p[4 * k + row] * q[4 * column + k];
            m[4 * column + row] = sum;
        }
    }
    return m;
}

// The camera as one matrix for the shader. A window of no size keeps the last scale.
void UpdateCamera() {
    const std::array<double, 16> m = Product(drawer.projection, drawer.view);
    for (size_t i = 0; i < m.size(); ++i) drawer.camera[i] = static_cast<float>(m[i]);
    const float pixelsPerUnit = PixelsPerUnit();
    if (pixelsPerUnit > 0) drawer.pixelsPerUnit = pixelsPerUnit;
    if (!drawer.lost) glUniformMatrix4fv(drawer.cameraUniform, 1, GL_FALSE, drawer.camera.data());
}

void MakeGlObjects() {
    glClearColor(0, 0, 0, 0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    MakeProgram();
    MakeBuffers();
    glViewport(0, 0, drawer.viewportWidth, drawer.viewportHeight);
    glUniformMatrix4fv(drawer.cameraUniform, 1, GL_FALSE, drawer.camera.data());
}

void DrawGathered() {
    if (drawer.vertices.empty()) return;
    glBindTexture(GL_TEXTURE_2D, drawer.batchTexture);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(drawer.vertices.size() * sizeof(Vertex)),
                 drawer.vertices.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(drawer.vertices.size() / 4 * kIndicesPerQuad),
                   GL_UNSIGNED_SHORT, nullptr);
    drawer.vertices.clear();
}

// Room for one more quad, drawn from `texture`.
void GatherFor(GLuint texture) {
    if (texture != drawer.batchTexture || drawer.vertices.size() + 4 > 4 * kQuadsPerDraw)
        DrawGathered();
    drawer.batchTexture = texture;
}

Vertex Placed(float x, float y, float z, float s, float t) {
    const Transform& m = drawer.transform;
    return Vertex{m.a * x + m.b * y + m.tx, m.c * x + m.d * y + m.ty, z, s, t};
}

KeptTexture* Bound() {
    if (drawer.bound == 0 || drawer.bound > drawer.textures.size()) return nullptr;
    return &drawer.textures[drawer.bound - 1];
}

// The texture spans s0 to s1 from the first corner to the second, and t0 to t1 from the first to
// the fourth, within the image: such a quad can be drawn from the atlas. The atlas holds each image
// once, with only a margin of its repeat around it, so a quad whose texture runs past the image's
// edges to repeat it, or not along the quad's sides as GatherSprite lays it, is drawn from the
// image's own texture. The drawer checks each quad it is given: which image the
// renderer draws how is the renderer's to change.
bool SpansImageOnce(const TexturedPoint (&q)[4]) {
    const float s0 = q[0].s, s1 = q[1].s, t0 = q[0].t, t1 = q[3].t;
    return q[3].s == s0 && q[2].s == s1 && q[1].t == t0 && q[2].t == t1 && 0 <= s0 && s0 < s1 &&
           s1 <= 1 && 0 <= t0 && t0 < t1 && t1 <= 1;
}

// The box of the sprite's visible texels within the part of it the quad shows, placed where the
// quad's texture puts those texels, from the level GL would sample for the quad as drawn.
void GatherSprite(const KeptTexture& sprite, const TexturedPoint (&q)[4]) {
    const float width = static_cast<float>(sprite.width);
    const float height = static_cast<float>(sprite.height);
    const float s0 = q[0].s, s1 = q[1].s, t0 = q[0].t, t1 = q[3].t;
    const TexelBox box{
        std::max(sprite.visible.xMin, s0 * width), std::min(sprite.visible.xMax, s1 * width),
        std::max(sprite.visible.yMin, t0 * height), std::min(sprite.visible.yMax, t1 * height)};
    if (IsEmpty(box)) return;
    GatherFor(drawer.atlas.name);
    const float acrossX = q[1].x - q[0].x, acrossY = q[1].y - q[0].y;
    const float upX = q[3].x - q[0].x, upY = q[3].y - q[0].y;
    const double angle =
        drawer.transform.degrees + std::atan2(acrossY, acrossX) / kRadiansPerDegree;
    // Texels of the image to a device pixel along its width and its height, as drawn.
    const double alongWidth =
        (s1 - s0) * width / (std::hypot(acrossX, acrossY) * drawer.pixelsPerUnit);
    const double alongHeight = (t1 - t0) * height / (std::hypot(upX, upY) * drawer.pixelsPerUnit);
    const size_t level = static_cast<size_t>(
        sprite.atlasCell * kAtlasLevels +
        std::min(MipmapLevel(alongWidth, alongHeight, angle), kAtlasLevels - 1));
    const auto place = [&](float x, float y) {
        const float si = x / width;
        const float ti = y / height;
        const float f = (si - s0) / (s1 - s0);
        const float g = (ti - t0) / (t1 - t0);
        const AtlasCoordinates at =
            AtlasCoordinatesOf(drawer.atlas.layout, level, drawer.atlas.levelSizes[level], si, ti);
        drawer.vertices.push_back(Placed(q[0].x + acrossX * f + upX * g,
                                         q[0].y + acrossY * f + upY * g, q[0].z, at.u, at.v));
    };
    place(box.xMin, box.yMin);
    place(box.xMax, box.yMin);
    place(box.xMax, box.yMax);
    place(box.xMin, box.yMax);
}

}  // namespace

void InitDrawing() { MakeGlObjects(); }

uint32_t MakeTexture(const TgaImage& image) {
    KeptTexture texture;
    texture.width = image.pixels != nullptr ? image.width : 0;
    texture.height = image.pixels != nullptr ? image.height : 0;
    texture.sprite = SharesAtlas(texture.width, texture.height, image.bytesPerPixel);
    const size_t texels = static_cast<size_t>(texture.width) * texture.height;
    texture.rgba.resize(texels * 4);
    for (size_t i = 0; i < texels; ++i) {
        const uint8_t* from = image.pixels + i * image.bytesPerPixel;
        uint8_t* to = texture.rgba.data() + i * 4;
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
        to[3] = image.bytesPerPixel == 4 ? from[3] : 255;
    }
    if (!drawer.lost) Upload(texture);
    drawer.textures.push_back(std::move(texture));
    return static_cast<uint32_t>(drawer.textures.size());
}

void SetProjection(int width, int height, double fovYDegrees, float aspect, double zNear,
                   double zFar) {
    drawer.viewportWidth = width;
    drawer.viewportHeight = height;
    if (!drawer.lost) glViewport(0, 0, width, height);
    drawer.projection = PerspectiveMatrix(fovYDegrees, aspect, zNear, zFar);
    UpdateCamera();
}

void SetView(double eyeX, double eyeY, double eyeZ, double centreX, double centreY, double centreZ,
             double upX, double upY, double upZ) {
    const std::array<float, 16> m = LookAtMatrix(
        Vec3d{eyeX, eyeY, eyeZ}, Vec3d{centreX, centreY, centreZ}, Vec3d{upX, upY, upZ});
    std::copy(m.begin(), m.end(), drawer.view.begin());
    drawer.transform = Transform{};
    UpdateCamera();
}

// The depth bit as on the desktop, though the page's context has no depth buffer for it to clear.
void ClearFrame() {
    drawer.vertices.clear();
    if (!drawer.lost) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void BindTexture(uint32_t texture) { drawer.bound = texture; }

void PushTransform() { drawer.stack.push_back(drawer.transform); }

void PopTransform() {
    if (drawer.stack.empty()) return;
    drawer.transform = drawer.stack.back();
    drawer.stack.pop_back();
}

void Translate(float x, float y) {
    Transform& m = drawer.transform;
    m.tx += m.a * x + m.b * y;
    m.ty += m.c * x + m.d * y;
}

void Rotate(float degrees) {
    const double radians = degrees * kRadiansPerDegree;
    const float c = static_cast<float>(std::cos(radians));
    const float s = static_cast<float>(std::sin(radians));
    Transform& m = drawer.transform;
    m = Transform{
        m.a * c + m.b * s,  m.b * c - m.a * s, m.c * c + m.d * s, m.d * c - m.c * s, m.tx, m.ty,
        m.degrees + degrees};
}

void DrawQuad(const TexturedPoint (&corners)[4]) {
    const KeptTexture* texture = Bound();
    if (drawer.lost || texture == nullptr) return;
    if (texture->sprite && !drawer.atlas.laidOut) LayOutSprites();
    if (texture->atlasCell >= 0 && SpansImageOnce(corners)) {
        GatherSprite(*texture, corners);
        return;
    }
    GatherFor(texture->name);
    for (const TexturedPoint& p : corners)
        drawer.vertices.push_back(Placed(p.x, p.y, p.z, p.s, p.t));
}

void DrawOutline(const TexturedPoint (&corners)[4]) {
    const KeptTexture* texture = Bound();
    if (drawer.lost || texture == nullptr) return;
    DrawGathered();
    for (const TexturedPoint& p : corners)
        drawer.vertices.push_back(Placed(p.x, p.y, p.z, p.s, p.t));
    glBindTexture(GL_TEXTURE_2D, texture->name);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(drawer.vertices.size() * sizeof(Vertex)),
                 drawer.vertices.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_LINE_LOOP, 0, static_cast<GLsizei>(drawer.vertices.size()));
    drawer.vertices.clear();
}

void FinishFrame() {
    if (!drawer.lost) DrawGathered();
}

void ForgetDrawingObjects() {
    drawer.lost = true;
    drawer.vertices.clear();
    drawer.batchTexture = 0;
    drawer.program = drawer.vertexBuffer = drawer.indexBuffer = 0;
    drawer.atlas.name = 0;
    for (KeptTexture& texture : drawer.textures) texture.name = 0;
}

void RemakeDrawingObjects() {
    drawer.lost = false;
    MakeGlObjects();
    for (KeptTexture& texture : drawer.textures) Upload(texture);
    if (drawer.atlas.laidOut && drawer.atlas.layout.width > 0) UploadAtlas();
}
