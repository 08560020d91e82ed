#include "gfx/textures.h"

#include <cstdio>
#include <cstdlib>

#include "gfx/draw.h"
#include "gfx/texture_paths.h"
#include "gfx/tga.h"
#include "world/scene.h"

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

    table[slot] = MakeTexture(*image);
    FreeTGA(image);
}

void LoadTextures() {
    for (int slot = 0; slot < kTextureSlots; ++slot)
        LoadTexture(scene.textures, kTexturePaths[slot], slot);
}
