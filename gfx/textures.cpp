#include "gfx/textures.h"

#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "gfx/gl_compat.h"
#include "gfx/texture_paths.h"
#include "gfx/tga.h"
#include "world/scene.h"

static_assert(std::is_same_v<GLuint, uint32_t>, "texture names are stored as GL names");

constexpr int kExitImageRefused = 1;  // process status when an image cannot be loaded

void LoadTexture(uint32_t* table, const char* path, int slot) {
    if (path == nullptr) return;
    TgaFailure failure;
    TgaImage* image = LoadTGA(path, &failure);
    // Nothing can be drawn without every image: stop before the first frame, and say so to
    // whoever started the program.
    if (image == nullptr) {
        std::fprintf(stderr, "Corvane: %s: %s\n", path, DescribeTgaFailure(failure).c_str());
        std::exit(kExitImageRefused);
    }

    glGenTextures(1, &table[slot]);
    glBindTexture(GL_TEXTURE_2D, table[slot]);
    // Decoded rows are packed without gaps, whatever their width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLenum format = image->bytesPerPixel == 4 ? GL_RGBA : GL_RGB;
    if (image->width > 0 && image->height > 0) {
        UploadMipmaps(image->bytesPerPixel, image->width, image->height, format, image->pixels);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    KeepAgentImage(slot, *image);
    FreeTGA(image);
}

void LoadTextures() {
    for (int slot = 0; slot < kTextureSlots; ++slot)
        LoadTexture(scene.textures, kTexturePaths[slot], slot);
}
