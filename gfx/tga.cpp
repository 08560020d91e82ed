// The TGA reader. It decodes from memory and never touches a byte outside the file's bytes or
// the pixel buffer; reading a file from disk is a thin wrapper around it.
#include "gfx/tga.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr uint8_t kRunLengthImageType = 10;  // run-length true colour; every other type is read raw
constexpr uint8_t kColourMapPresent = 1;     // colour map type of a file that carries a map
constexpr uint8_t kRunPacketBit = 0x80;  // packet header bit: one pixel repeated, not raw pixels
constexpr int kRunLengthOffset = 127;    // a run header h repeats its pixel h − 127 times
constexpr int kRawLengthOffset = 1;      // a raw header h carries h + 1 pixels
constexpr int kBitsPerByte = 8;
constexpr int kPackedBytesPerPixel = 3;  // 16-bit files decode to red, green, blue
constexpr uint64_t kBytesPerMebibyte = uint64_t{1} << 20;
// Bytes a decoded image may take at most; a header that asks for more gives no image.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// Under a fuzzer any 18 bytes could ask for the full size: a smaller cap keeps each run quick.
constexpr uint64_t kMaxPixelBytes = 1 * kBytesPerMebibyte;
#else
constexpr uint64_t kMaxPixelBytes = 256 * kBytesPerMebibyte;
#endif
// Bytes LoadTGA reads of a file at most: more than the decoder can consume (header, image ID,
// the longest colour map, and the largest image with every pixel in a raw packet of its own).
constexpr size_t kMaxFileBytes = size_t{2} * kMaxPixelBytes;
constexpr size_t kFileChunkBytes = size_t{1} << 16;  // bytes read from a file per call
constexpr size_t kDepthOffset = 16;                  // header byte of the bits per pixel

// A read position over the file's bytes. Like a file position after a seek it may lie past the
// end; a read there delivers nothing and leaves its destination as it was, and a read that
// runs into the end delivers the bytes that remain.
struct ByteReader {
    const uint8_t* bytes;
    size_t size;
    size_t position;
};

void Read(ByteReader& in, uint8_t* into, size_t count) {
    const size_t left = in.position < in.size ? in.size - in.position : 0;
    const size_t delivered = count < left ? count : left;
    if (delivered > 0) std::memcpy(into, in.bytes + in.position, delivered);
    in.position += delivered;
}

void Skip(ByteReader& in, size_t count) {
    in.position = count > SIZE_MAX - in.position ? SIZE_MAX : in.position + count;
}

uint8_t ReadByte(ByteReader& in) {
    uint8_t value = 0;
    Read(in, &value, 1);
    return value;
}

// A little-endian 16-bit value; the bytes the file lacks keep those of `previous`.
uint16_t ReadLittle16(ByteReader& in, uint16_t previous) {
    uint8_t raw[2] = {static_cast<uint8_t>(previous & 0xFF),
                      static_cast<uint8_t>(previous >> kBitsPerByte)};
    Read(in, raw, sizeof raw);
    return static_cast<uint16_t>(raw[0] | raw[1] << kBitsPerByte);
}

struct TgaHeader {
    uint8_t idLength = 0;
    uint8_t colourMapType = 0;
    uint8_t imageType = 0;
    uint16_t colourMapLength = 0;    // entries
    uint8_t colourMapEntryBits = 0;  // bits per entry
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t depth = 0;  // bits per pixel
};

// Reads the header field by field and leaves `in` at the first pixel byte. A field the file
// does not reach keeps the value 0.
TgaHeader ReadHeader(ByteReader& in) {
    TgaHeader header;
    header.idLength = ReadByte(in);
    header.colourMapType = ReadByte(in);
    header.imageType = ReadByte(in);
    Skip(in, 2);  // first colour map entry
    header.colourMapLength = ReadLittle16(in, 0);
    header.colourMapEntryBits = ReadByte(in);
    Skip(in, 4);  // x and y origin
    header.width = ReadLittle16(in, 0);
    header.height = ReadLittle16(in, 0);
    header.depth = ReadByte(in);
    Skip(in, size_t{1} + header.idLength);  // image descriptor, then the image ID
    if (header.colourMapType == kColourMapPresent) {
        const size_t entryBytes = (header.colourMapEntryBits + kBitsPerByte - 1) / kBitsPerByte;
        Skip(in, header.colourMapLength * entryBytes);
    }
    return header;
}

enum class Decoding { kNone, kRunLength, kUncompressed, kPacked16 };

Decoding ChooseDecoding(const TgaHeader& header) {
    const bool trueColour = header.depth == 24 || header.depth == 32;
    if (header.imageType == kRunLengthImageType)
        return trueColour ? Decoding::kRunLength : Decoding::kNone;
    if (trueColour) return Decoding::kUncompressed;
    if (header.depth == 16) return Decoding::kPacked16;
    return Decoding::kNone;
}

// The file stores blue, green, red (and alpha); the image holds red first.
void StorePixel(const uint8_t* filePixel, uint8_t* out, int bytesPerPixel) {
    out[0] = filePixel[2];
    out[1] = filePixel[1];
    out[2] = filePixel[0];
    if (bytesPerPixel == 4) out[3] = filePixel[3];
}

// Packets are decoded until the image is full; the pixels of a packet that would overfill it
// are dropped. When the file runs out every further step stores the scratch pixel once more,
// so the rest of the image repeats the last pixel read, or black before the first.
void DecodeRunLength(ByteReader& in, uint8_t* pixels, size_t pixelCount, int bytesPerPixel) {
    const size_t step = static_cast<size_t>(bytesPerPixel);
    uint8_t scratch[4] = {};
    size_t decoded = 0;
    while (decoded < pixelCount) {
        const uint8_t packetHeader = ReadByte(in);
        const bool run = (packetHeader & kRunPacketBit) != 0;
        const size_t length =
            run ? size_t{packetHeader} - kRunLengthOffset : size_t{packetHeader} + kRawLengthOffset;
        if (run) Read(in, scratch, step);
        for (size_t i = 0; i < length && decoded < pixelCount; ++i, ++decoded) {
            if (!run) Read(in, scratch, step);
            StorePixel(scratch, pixels + decoded * step, bytesPerPixel);
        }
    }
}

// One read per row straight into the image; bytes the file lacks stay zero.
void DecodeUncompressed(ByteReader& in, uint8_t* pixels, size_t width, size_t height,
                        int bytesPerPixel) {
    const size_t step = static_cast<size_t>(bytesPerPixel);
    const size_t rowBytes = width * step;
    for (size_t y = 0; y < height; ++y) {
        uint8_t* row = pixels + y * rowBytes;
        Read(in, row, rowBytes);
        for (size_t x = 0; x < rowBytes; x += step) {
            const uint8_t blue = row[x];
            row[x] = row[x + 2];
            row[x + 2] = blue;
        }
    }
}

// Each 5-bit channel c becomes c × 8; the attribute bit is dropped. When the file runs out the
// value of the pixel before stays, so the rest of the image repeats it (black before the first).
void DecodePacked16(ByteReader& in, uint8_t* pixels, size_t pixelCount) {
    uint16_t value = 0;
    for (size_t i = 0; i < pixelCount; ++i) {
        value = ReadLittle16(in, value);
        uint8_t* out = pixels + i * kPackedBytesPerPixel;
        out[0] = static_cast<uint8_t>((value >> 7) & 0xF8);
        out[1] = static_cast<uint8_t>((value >> 2) & 0xF8);
        out[2] = static_cast<uint8_t>(value << 3);
    }
}

TgaImage* Refuse(TgaFailure& failure, TgaRefusal refusal) {
    failure.refusal = refusal;
    return nullptr;
}

// Reads the file up to the most the decoder can consume. False, with the reason, when a read
// fails or memory runs out; the end of the file is no failure.
bool ReadWhole(FILE* file, std::vector<uint8_t>& bytes, TgaFailure& failure) {
    size_t got = 0;
    do {
        const size_t start = bytes.size();
        try {
            bytes.resize(start + kFileChunkBytes);
        } catch (const std::bad_alloc&) {
            failure.wantedBytes = start + kFileChunkBytes;
            Refuse(failure, TgaRefusal::kOutOfMemory);
            return false;
        }
        got = std::fread(bytes.data() + start, 1, kFileChunkBytes, file);
        bytes.resize(start + got);
    } while (got == kFileChunkBytes && bytes.size() < kMaxFileBytes);
    if (std::ferror(file) == 0) return true;
    failure.systemError = errno;
    Refuse(failure, TgaRefusal::kCannotRead);
    return false;
}

}  // namespace

TgaImage* DecodeTGA(const uint8_t* bytes, size_t size, TgaFailure* failure) {
    TgaFailure unused;
    TgaFailure& why = failure != nullptr ? *failure : unused;
    why = TgaFailure{};
    ByteReader in{bytes, bytes != nullptr ? size : 0, 0};
    const TgaHeader header = ReadHeader(in);
    why.fileBytes = in.size;
    why.depth = header.depth;
    why.width = header.width;
    why.height = header.height;
    if (in.size <= kDepthOffset) return Refuse(why, TgaRefusal::kEndsBeforeDepth);
    const Decoding decoding = ChooseDecoding(header);
    if (decoding == Decoding::kNone)
        return Refuse(why, header.imageType == kRunLengthImageType
                               ? TgaRefusal::kUnsupportedRunDepth
                               : TgaRefusal::kUnsupportedDepth);

    const int bytesPerPixel =
        decoding == Decoding::kPacked16 ? kPackedBytesPerPixel : header.depth / kBitsPerByte;
    const uint64_t pixelCount = uint64_t{header.width} * header.height;
    const uint64_t pixelBytes = pixelCount * static_cast<uint64_t>(bytesPerPixel);
    if (pixelBytes > kMaxPixelBytes) return Refuse(why, TgaRefusal::kPastSizeCap);

    why.wantedBytes = sizeof(TgaImage);
    auto* image = new (std::nothrow) TgaImage{bytesPerPixel, header.width, header.height, nullptr};
    if (image == nullptr) return Refuse(why, TgaRefusal::kOutOfMemory);
    if (pixelCount == 0) return image;  // an empty image has no pixel buffer at all
    why.wantedBytes = pixelBytes;
    image->pixels = new (std::nothrow) uint8_t[pixelBytes]();
    if (image->pixels == nullptr) {
        delete image;
        return Refuse(why, TgaRefusal::kOutOfMemory);
    }
    why.wantedBytes = 0;
    switch (decoding) {
        case Decoding::kRunLength:
            DecodeRunLength(in, image->pixels, pixelCount, bytesPerPixel);
            break;
        case Decoding::kUncompressed:
            DecodeUncompressed(in, image->pixels, header.width, header.height, bytesPerPixel);
            break;
        case Decoding::kPacked16: DecodePacked16(in, image->pixels, pixelCount); break;
        case Decoding::kNone: break;
    }
    return image;
}

TgaImage* LoadTGA(const char* path, TgaFailure* failure) {
    TgaFailure unused;
    TgaFailure& why = failure != nullptr ? *failure : unused;
    why = TgaFailure{};
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        why.systemError = errno;
        std::puts("\nUnable to load TGA File!");
        std::fflush(stdout);
        return Refuse(why, TgaRefusal::kCannotOpen);
    }
    std::vector<uint8_t> bytes;
    const bool whole = ReadWhole(file, bytes, why);
    std::fclose(file);
    if (!whole) return nullptr;
    return DecodeTGA(bytes.data(), bytes.size(), failure);
}

std::string DescribeTgaFailure(const TgaFailure& failure) {
    const std::string size = std::to_string(failure.width) + "x" + std::to_string(failure.height);
    switch (failure.refusal) {
        case TgaRefusal::kNone: return "";
        case TgaRefusal::kCannotOpen:
            return std::string("cannot open (") + std::strerror(failure.systemError) + ")";
        case TgaRefusal::kCannotRead:
            return std::string("cannot read (") + std::strerror(failure.systemError) + ")";
        case TgaRefusal::kEndsBeforeDepth:
            return "file of " + std::to_string(failure.fileBytes) +
                   " bytes ends before its pixel depth";
        case TgaRefusal::kUnsupportedDepth:
            return "unsupported pixel depth " + std::to_string(failure.depth);
        case TgaRefusal::kUnsupportedRunDepth:
            return "unsupported pixel depth " + std::to_string(failure.depth) +
                   " for run-length data";
        case TgaRefusal::kPastSizeCap:
            return "size " + size + " at " + std::to_string(failure.depth) +
                   " bits per pixel is past the cap of " +
                   std::to_string(kMaxPixelBytes / kBytesPerMebibyte) + " MiB";
        case TgaRefusal::kOutOfMemory:
            return "out of memory for " + std::to_string(failure.wantedBytes) + " bytes";
    }
    return "refused";
}

void FreeTGA(TgaImage* image) {
    if (image == nullptr) return;
    delete[] image->pixels;
    delete image;
}
