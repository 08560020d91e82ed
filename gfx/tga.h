// The TGA reader: run-length and uncompressed true-colour images into red-first pixels.
#pragma once

#include <cstddef>
#include <cstdint>

struct TgaImage {
    int32_t bytesPerPixel;  // 3 (red, green, blue) or 4 (and alpha); 16-bit files give 3
    int32_t width;
    int32_t height;
    uint8_t* pixels;  // rows in file order, width × bytesPerPixel bytes each, no gaps
};

// Decodes a whole TGA file held in memory. No image for what the reader does not support.
TgaImage* DecodeTGA(const uint8_t* bytes, size_t size);
// Reads and decodes a file; says "Unable to load TGA File!" when it cannot be opened.
TgaImage* LoadTGA(const char* path);
// Releases the pixels, then the record.
void FreeTGA(TgaImage* image);
