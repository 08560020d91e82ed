// What every decoded TGA must satisfy, whatever bytes it came from: shared by the fuzzer and
// the replay of its corpus.
#pragma once

#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "gfx/tga.h"

namespace tga_invariants {

constexpr uint64_t kMaxPixelBytes = uint64_t{256} << 20;  // bytes; no image is larger
constexpr size_t kDepthOffset = 16;                       // header byte of the bits per pixel
constexpr size_t kWidthOffset = 12;                       // little-endian 16-bit
constexpr size_t kHeightOffset = 14;

inline unsigned Field16(const uint8_t* bytes, size_t offset) {
    return static_cast<unsigned>(bytes[offset] | bytes[offset + 1] << 8);
}

// Empty when `image` (possibly none) and the reader's `failure` are a sound result of decoding
// `bytes`; otherwise what is wrong. No image comes without a reason, and no image with one.
inline std::string Fault(const uint8_t* bytes, size_t size, const TgaImage* image,
                         const TgaFailure& failure) {
    const std::string reason = DescribeTgaFailure(failure);
    if (image == nullptr) {
        if (failure.refusal == TgaRefusal::kNone || reason.empty()) return "no image and no reason";
        return {};
    }
    if (failure.refusal != TgaRefusal::kNone || !reason.empty())
        return "an image refused as \"" + reason + "\"";
    // Without a depth byte the depth reads as 0, which nothing decodes.
    if (size <= kDepthOffset) return "an image from a file that ends before its depth";
    const unsigned depth = bytes[kDepthOffset];
    const int expectedBytesPerPixel = depth == 32 ? 4 : 3;
    if (depth != 16 && depth != 24 && depth != 32)
        return "an image of depth " + std::to_string(depth);
    if (image->bytesPerPixel != expectedBytesPerPixel)
        return "bytesPerPixel " + std::to_string(image->bytesPerPixel) + " at depth " +
               std::to_string(depth);
    if (static_cast<unsigned>(image->width) != Field16(bytes, kWidthOffset) ||
        static_cast<unsigned>(image->height) != Field16(bytes, kHeightOffset))
        return "size " + std::to_string(image->width) + "x" + std::to_string(image->height) +
               " differs from the header";
    const uint64_t pixelBytes = static_cast<uint64_t>(image->width) *
                                static_cast<uint64_t>(image->height) *
                                static_cast<uint64_t>(image->bytesPerPixel);
    if (pixelBytes > kMaxPixelBytes) return "a pixel buffer over the size cap";
    if (pixelBytes == 0)
        return image->pixels == nullptr ? std::string{} : "pixels for an empty image";
    if (image->pixels == nullptr) return "no pixels for a non-empty image";
    if (malloc_usable_size(image->pixels) < pixelBytes)
        return "a pixel buffer shorter than the image";
    // The last byte is read, so an address sanitizer sees any shortfall of the buffer.
    const volatile uint8_t last = image->pixels[pixelBytes - 1];
    static_cast<void>(last);
    return {};
}

}  // namespace tga_invariants
