#include "gfx/textures.h"

// Stand-in until the image loader lands: no textures yet.
void LoadTextures() {}
