// The TGA reader: run-length and uncompressed true-colour images into red-first pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct TgaImage {
    int32_t bytesPerPixel;  // 3 (red, green, blue) or 4 (and alpha); 16-bit files give 3
    int32_t width;
    int32_t height;
    uint8_t* pixels;  // rows in file order, width × bytesPerPixel bytes each, no gaps
};

// Why the reader gave no image. A file that ends early is no refusal: its image keeps the size
// its header gives.
enum class TgaRefusal {
    kNone,  // an image came back
    kCannotOpen,
    kCannotRead,           // a read failed (not the end of the file)
    kEndsBeforeDepth,      // the file ends before the header's pixel depth
    kUnsupportedDepth,     // uncompressed pixels of a depth other than 16, 24 and 32
    kUnsupportedRunDepth,  // run-length pixels of a depth other than 24 and 32
    kPastSizeCap,          // width × height × bytes per pixel over the cap
    kOutOfMemory,
};

// A refusal and the numbers that explain it.
struct TgaFailure {
    TgaRefusal refusal = TgaRefusal::kNone;
    int systemError = 0;  // errno of a failed open or read
    size_t fileBytes = 0;
    int depth = 0;  // bits per pixel
    int width = 0;
    int height = 0;
    uint64_t wantedBytes = 0;  // the allocation that failed
};

// Decodes a whole TGA file held in memory. No image for what the reader does not support, and
// then `failure`, when given, says why.
TgaImage* DecodeTGA(const uint8_t* bytes, size_t size, TgaFailure* failure = nullptr);
// Reads and decodes a file; says "Unable to load TGA File!" when it cannot be opened.
TgaImage* LoadTGA(const char* path, TgaFailure* failure = nullptr);
// The reason in a few words, for instance "unsupported pixel depth 8"; empty for no refusal.
std::string DescribeTgaFailure(const TgaFailure& failure);
// Releases the pixels, then the record.
void FreeTGA(TgaImage* image);
