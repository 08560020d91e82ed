#include "tools/images/tga_writer.h"

#include <cmath>
#include <filesystem>
#include <fstream>

constexpr uint8_t kImageTypeUncompressed = 2;
constexpr uint8_t kImageTypeRunLength = 10;
constexpr uint8_t kAlphaBits32 = 8;       // image descriptor: attribute bits per pixel at 32 bits
constexpr int kMaxPacketPixels = 128;     // a packet header counts 1 to 128 pixels
constexpr uint8_t kRunPacketFlag = 0x80;  // high bit of a packet header: one pixel repeated
constexpr float kChannelMax = 255.0f;     // an 8-bit channel
constexpr float kFiveBitStep = 8.0f;      // the reader turns a 5-bit channel c into c × 8
constexpr int kFiveBitMax = 31;

// A 4 by 4 ordered-dither threshold, in sixteenths, so that 16-bit gradients do not band.
constexpr int kDitherSide = 4;
constexpr int kDither[kDitherSide][kDitherSide] = {
    {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

namespace {

using Bytes = std::vector<uint8_t>;

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * kChannelMax)); }

int ToFiveBits(float v, int x, int y) {
    const float threshold =
        (static_cast<float>(kDither[y % kDitherSide][x % kDitherSide]) + 0.5f) / 16.0f;
    const int c = static_cast<int>(std::floor(Clamp01(v) * kChannelMax / kFiveBitStep + threshold));
    return std::min(kFiveBitMax, std::max(0, c));
}

void PutWord(Bytes& out, int value) {
    out.push_back(static_cast<uint8_t>(value & 0xff));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xff));
}

int BitsPerPixel(TgaFormat format) {
    switch (format) {
        case TgaFormat::kRunLength32:
        case TgaFormat::kUncompressed32: return 32;
        case TgaFormat::kUncompressed24: return 24;
        case TgaFormat::kUncompressed16: return 16;
    }
    return 0;
}

void PutHeader(Bytes& out, const Canvas& canvas, TgaFormat format) {
    const int bits = BitsPerPixel(format);
    out.push_back(0);  // no image ID
    out.push_back(0);  // no colour map
    out.push_back(format == TgaFormat::kRunLength32 ? kImageTypeRunLength : kImageTypeUncompressed);
    out.insert(out.end(), 5, 0);  // colour map fields, unused
    PutWord(out, 0);              // x origin
    PutWord(out, 0);              // y origin
    PutWord(out, canvas.width);
    PutWord(out, canvas.height);
    out.push_back(static_cast<uint8_t>(bits));
    out.push_back(bits == 32 ? kAlphaBits32 : 0);  // origin bits 0: bottom-left
}

// One pixel as the file stores it.
Bytes EncodePixel(const Canvas& canvas, int x, int y, TgaFormat format, Colour matte) {
    const Colour c = PixelColour(canvas, x, y, matte);
    if (format == TgaFormat::kUncompressed16) {
        const int word =
            ToFiveBits(c.r, x, y) << 10 | ToFiveBits(c.g, x, y) << 5 | ToFiveBits(c.b, x, y);
        return {static_cast<uint8_t>(word & 0xff), static_cast<uint8_t>(word >> 8)};
    }
    Bytes pixel{ToByte(c.b), ToByte(c.g), ToByte(c.r)};
    if (BitsPerPixel(format) == 32) pixel.push_back(ToByte(c.a));
    return pixel;
}

// Run-length packets of one row: repeated pixels as runs, the rest as raw packets. Packets
// never cross a row, so every reader of the format agrees on them.
void PutRunLengthRow(Bytes& out, const std::vector<Bytes>& row) {
    const int n = static_cast<int>(row.size());
    int i = 0;
    while (i < n) {
        int run = 1;
        while (i + run < n && run < kMaxPacketPixels &&
               row[static_cast<size_t>(i + run)] == row[static_cast<size_t>(i)])
            ++run;
        if (run > 1) {
            out.push_back(static_cast<uint8_t>(kRunPacketFlag | (run - 1)));
            out.insert(out.end(), row[static_cast<size_t>(i)].begin(),
                       row[static_cast<size_t>(i)].end());
            i += run;
            continue;
        }
        int raw = 1;
        while (i + raw < n && raw < kMaxPacketPixels &&
               !(i + raw + 1 < n &&
                 row[static_cast<size_t>(i + raw)] == row[static_cast<size_t>(i + raw + 1)]))
            ++raw;
        out.push_back(static_cast<uint8_t>(raw - 1));
        for (int k = 0; k < raw; ++k)
            out.insert(out.end(), row[static_cast<size_t>(i + k)].begin(),
                       row[static_cast<size_t>(i + k)].end());
        i += raw;
    }
}

}  // namespace

Bytes EncodeTga(const Canvas& canvas, TgaFormat format, Colour matte) {
    Bytes out;
    PutHeader(out, canvas, format);
    for (int y = 0; y < canvas.height; ++y) {
        std::vector<Bytes> row;
        for (int x = 0; x < canvas.width; ++x)
            row.push_back(EncodePixel(canvas, x, y, format, matte));
        if (format == TgaFormat::kRunLength32) {
            PutRunLengthRow(out, row);
        } else {
            for (const Bytes& pixel : row) out.insert(out.end(), pixel.begin(), pixel.end());
        }
    }
    return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}
