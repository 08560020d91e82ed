#include "gfx/tga.h"

#include <cstdio>
#include <vector>

// Stand-in until the full reader lands: uncompressed 24- and 32-bit files only.
TgaImage* DecodeTGA(const uint8_t* bytes, size_t size) {
    if (size < 18) return nullptr;
    const int depth = bytes[16];
    if (bytes[2] == 10 || (depth != 24 && depth != 32)) return nullptr;
    auto* image = new TgaImage{depth / 8, bytes[12] | bytes[13] << 8, bytes[14] | bytes[15] << 8, nullptr};
    const size_t n = static_cast<size_t>(image->width) * static_cast<size_t>(image->height) *
                     static_cast<size_t>(image->bytesPerPixel);
    image->pixels = new uint8_t[n]();
    const size_t start = 18 + bytes[0];
    for (size_t i = 0; i < n && start + i < size; ++i) image->pixels[i] = bytes[start + i];
    for (size_t i = 0; i + 2 < n; i += static_cast<size_t>(image->bytesPerPixel))
        std::swap(image->pixels[i], image->pixels[i + 2]);
    return image;
}

TgaImage* LoadTGA(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        std::puts("\nUnable to load TGA File!");
        std::fflush(stdout);
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return DecodeTGA(bytes.data(), bytes.size());
}

void FreeTGA(TgaImage* image) {
    if (image == nullptr) return;
    delete[] image->pixels;
    delete image;
}
