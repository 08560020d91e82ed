// The 24 textures every picture is made of, loaded once at start-up.
#pragma once

#include <cstdint>

// Builds one mipmapped texture from an image file into table[slot]. No path: nothing happens.
// An image that cannot be read ends the process with status 1, after a line on standard error
// naming the file and the reason.
void LoadTexture(uint32_t* table, const char* path, int slot);
// Fills every slot of the scene's texture table in ascending order.
void LoadTextures();
