// Writes the TGA files the program reads: true-colour, bottom-left origin, no colour map.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/images/canvas.h"

enum class TgaFormat {
    kRunLength32,     // image type 10, blue-green-red-alpha, run-length packets
    kUncompressed32,  // image type 2, blue-green-red-alpha
    kUncompressed24,  // image type 2, blue-green-red
    kUncompressed16,  // image type 2, one little-endian word: attribute bit, then 5 bits each of
                      // red, green, blue
};

// The whole file. Rows are stored in canvas order, bottom row first; transparent pixels carry
// the matte colour.
std::vector<uint8_t> EncodeTga(const Canvas& canvas, TgaFormat format, Colour matte);

// Writes the bytes, creating the folders on the way. False when the file cannot be written.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
