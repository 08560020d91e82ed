// The TGA reader on small files made here: the formats it decodes, the ones it refuses, and
// files that end early, lie about their size or carry more than pixels.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "gfx/tga.h"
#include "tests/support/row_name.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Header bytes that Tga leaves at zero, so cases set them afterwards through With.
constexpr size_t kIdLengthOffset = 0;
constexpr size_t kColourMapTypeOffset = 1;
constexpr size_t kColourMapLengthOffset = 5;  // little-endian 16-bit, entries
constexpr size_t kColourMapEntryBitsOffset = 7;
constexpr size_t kDescriptorOffset = 17;
constexpr uint8_t kTopLeftOrigin = 0x20;  // image descriptor bit: first row at the top
// 256 MiB, the largest pixel buffer the reader gives: 8192 × 8192 × 4 bytes reaches it exactly.
constexpr uint64_t kMaxPixelBytes = uint64_t{256} << 20;

// The left side is taken by value, so it is a copy and sums chain as a + b + c.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A times of zero or less gives an empty vector.
Bytes Repeat(const Bytes& part, int times) {
    Bytes all;
    all.reserve(part.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// An 18-byte header with no image ID and no colour map, followed by `body`.
Bytes Tga(uint8_t imageType, uint16_t width, uint16_t height, uint8_t depth,
          const Bytes& body = {}) {
    // Bytes in order: ID length, colour map type, image type, five colour map bytes, four origin
    // bytes, width and height as little-endian 16-bit, depth, and a descriptor of 0.
    const Bytes header = {0,
                          0,
                          imageType,
                          0,
                          0,
                          0,
                          0,
                          0,
                          0,
                          0,
                          0,
                          0,
                          static_cast<uint8_t>(width & 0xFF),
                          static_cast<uint8_t>(width >> 8),
                          static_cast<uint8_t>(height & 0xFF),
                          static_cast<uint8_t>(height >> 8),
                          depth,
                          0};
    return header + body;
}

Bytes With(Bytes file, size_t offset, uint8_t value) {
    // at() throws for an offset past the end, so a case that names a wrong offset fails loudly.
    file.at(offset) = value;
    return file;
}

// A colour map of `entries` entries of `entryBits` bits declared in the header.
Bytes WithColourMap(Bytes file, uint16_t entries, uint8_t entryBits) {
    // Only the header fields are set (type 1, a 16-bit entry count at 5 and 6, bits per entry at
    // 7); the map's own bytes must already be in the body.
    file = With(file, kColourMapTypeOffset, 1);
    file = With(file, kColourMapLengthOffset, static_cast<uint8_t>(entries & 0xFF));
    file = With(file, kColourMapLengthOffset + 1, static_cast<uint8_t>(entries >> 8));
    return With(file, kColourMapEntryBitsOffset, entryBits);
}

// The result a case expects. Rows are listed in the order the reader stores them, which these
// cases show to be the file's order.
struct Decoded {
    int bytesPerPixel;
    int width;
    int height;
    Bytes pixels;  // red first
};

struct DecodeCase {
    std::string name;
    Bytes file;
    // When set, the decoded width, height, depth and every pixel byte must match it.
    std::optional<Decoded> expected;  // none: the reader gives no image
};

// Lets gtest print a failing parameter by its name instead of its bytes.
std::ostream& operator<<(std::ostream& out, const DecodeCase& c) { return out << c.name; }

using ImagePtr = std::unique_ptr<TgaImage, decltype(&FreeTGA)>;

// Every refusal comes with its reason, and an image with none.
void ExpectReasonFor(const TgaImage* image, const TgaFailure& failure) {
    // The pairing is checked through both the refusal enum and its text, so a reason with an empty
    // description counts as no reason.
    if (image != nullptr) {
        EXPECT_EQ(failure.refusal, TgaRefusal::kNone);
        EXPECT_EQ(DescribeTgaFailure(failure), "");
    } else {
        EXPECT_NE(failure.refusal, TgaRefusal::kNone);
        EXPECT_NE(DescribeTgaFailure(failure), "");
    }
}

ImagePtr Decode(const Bytes& file) {
    TgaFailure failure;
    // ImagePtr frees the image even when a later ASSERT returns from the test early.
    ImagePtr image(DecodeTGA(file.data(), file.size(), &failure), &FreeTGA);
    ExpectReasonFor(image.get(), failure);
    return image;
}

Bytes PixelsOf(const TgaImage& image) {
    // The length comes from the image's own fields, and a null buffer gives no bytes. That matches
    // the empty pixels expected of an image with a zero side.
    const size_t n = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) *
                     static_cast<size_t>(image.bytesPerPixel);
    if (image.pixels == nullptr) return {};
    return Bytes(image.pixels, image.pixels + n);
}

void ExpectImage(const TgaImage* image, const std::optional<Decoded>& expected) {
    if (!expected) {
        EXPECT_EQ(image, nullptr);
        return;
    }
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->bytesPerPixel, expected->bytesPerPixel);
    EXPECT_EQ(image->width, expected->width);
    EXPECT_EQ(image->height, expected->height);
    // A side of zero must give a null buffer, not an empty allocation.
    if (expected->width * expected->height == 0) {
        EXPECT_EQ(image->pixels, nullptr);
    }
    EXPECT_EQ(PixelsOf(*image), expected->pixels);
}

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, GivesTheExpectedImageOrNone) {
    const ImagePtr image = Decode(GetParam().file);
    ExpectImage(image.get(), GetParam().expected);
}

// Three distinct file pixels (blue, green, red) and the same decoded (red, green, blue).
const Bytes kFileA = {0x10, 0x20, 0x30};
// The reader swaps the first and third byte of a pixel: file 10 20 30 becomes 30 20 10.
const Bytes kA = {0x30, 0x20, 0x10};
const Bytes kFileB = {0x40, 0x50, 0x60};
const Bytes kB = {0x60, 0x50, 0x40};
const Bytes kFileC = {0x70, 0x80, 0x90};
const Bytes kC = {0x90, 0x80, 0x70};

// 128 different file pixels, and the same decoded.
Bytes RampFilePixels() {
    // File pixel i is i, i+1, 0xEE, decoded as 0xEE, i+1, i. The first byte makes all 128 differ,
    // so a skipped or repeated pixel shows.
    Bytes all;
    for (int i = 0; i < 128; ++i)
        all.insert(all.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i + 1), 0xEE});
    return all;
}
Bytes RampPixels() {
    Bytes all;
    for (int i = 0; i < 128; ++i)
        all.insert(all.end(), {0xEE, static_cast<uint8_t>(i + 1), static_cast<uint8_t>(i)});
    return all;
}

std::vector<DecodeCase> FormatCases() {
    // Sixteen-bit values are little-endian 5-5-5: 0x7FFF gives 31 × 8 = 248 in each channel, and
    // 0x8000 gives black because the top bit is dropped. A packet header with the top bit set is a
    // run of (low seven bits + 1) copies of one pixel, so 0x83 fills all four pixels of a 2 by 2
    // image. Without that bit it is that many raw pixels. The two row cases show rows keep the
    // file's order with descriptor 0 and with the top-left bit alike.
    return {
        {"Uncompressed24", Tga(2, 2, 1, 24, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60}),
         Decoded{3, 2, 1, {0x30, 0x20, 0x10, 0x60, 0x50, 0x40}}},
        {"Uncompressed32KeepsAlphaFourth",
         Tga(2, 2, 1, 32, {0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0x00}),
         Decoded{4, 2, 1, {0x30, 0x20, 0x10, 0xFF, 0x60, 0x50, 0x40, 0x00}}},
        {"Packed16ChannelsTimesEight",
         Tga(2, 5, 1, 16, {0xFF, 0x7F, 0x00, 0x80, 0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00}),
         Decoded{3, 5, 1, {248, 248, 248, 0, 0, 0, 248, 0, 0, 0, 248, 0, 0, 0, 248}}},
        {"RunHeader80IsARunOfOne", Tga(10, 2, 1, 24, Bytes{0x80} + kFileA + Bytes{0x80} + kFileB),
         Decoded{3, 2, 1, kA + kB}},
        {"RunHeaderFFIsARunOf128", Tga(10, 129, 1, 24, Bytes{0xFF} + kFileA + Bytes{0x00} + kFileB),
         Decoded{3, 129, 1, Repeat(kA, 128) + kB}},
        {"RawHeader00IsOnePixel", Tga(10, 2, 1, 24, Bytes{0x00} + kFileA + Bytes{0x00} + kFileB),
         Decoded{3, 2, 1, kA + kB}},
        {"RawHeader7FIs128Pixels",
         Tga(10, 129, 1, 24, Bytes{0x7F} + RampFilePixels() + Bytes{0x80} + kFileB),
         Decoded{3, 129, 1, RampPixels() + kB}},
        {"RunThenRaw32",
         Tga(10, 4, 1, 32, {0x82, 0x10, 0x20, 0x30, 0x40, 0x00, 0x50, 0x60, 0x70, 0x80}),
         Decoded{4, 4, 1, Repeat({0x30, 0x20, 0x10, 0x40}, 3) + Bytes{0x70, 0x60, 0x50, 0x80}}},
        {"RunContinuesIntoTheNextRow", Tga(10, 2, 2, 24, Bytes{0x83} + kFileA),
         Decoded{3, 2, 2, Repeat(kA, 4)}},
        {"ImageIdOfFiveIsSkipped",
         With(Tga(2, 1, 1, 24, Bytes{1, 2, 3, 4, 5} + kFileA), kIdLengthOffset, 5),
         Decoded{3, 1, 1, kA}},
        {"RowsOfThreeBytePixelsHaveNoGap",
         Tga(2, 3, 2, 24, kFileA + kFileB + kFileC + kFileC + kFileB + kFileA),
         Decoded{3, 3, 2, kA + kB + kC + kC + kB + kA}},
        {"TopLeftOriginKeepsTheFileRowOrder",
         With(Tga(2, 1, 3, 24, kFileA + kFileB + kFileC), kDescriptorOffset, kTopLeftOrigin),
         Decoded{3, 1, 3, kA + kB + kC}},
        {"BytesAfterThePixelsAreIgnored", Tga(2, 1, 1, 24, kFileA + Bytes(26, 0x55)),
         Decoded{3, 1, 1, kA}},
    };
}
INSTANTIATE_TEST_SUITE_P(Formats, DecodeTest, ::testing::ValuesIn(FormatCases()), RowName());

// The image type alone chooses nothing but run-length decoding: every other type, defined by
// TGA or not, is read as uncompressed pixels of its depth.
std::vector<DecodeCase> ImageTypeCases() {
    // Read raw, these bytes are two pixels, 81 10 20 and 30 40 50, decoded 20 10 81 and 50 40 30.
    // Read as runs, 0x81 is two copies of 10 20 30, and 40 50 go unread.
    const Bytes runLengthReadRaw = {0x81, 0x10, 0x20, 0x30, 0x40, 0x50};
    std::vector<DecodeCase> cases;
    for (const int type : {0, 1, 2, 3, 9, 11, 12, 127, 128, 255})
        cases.push_back({"Type" + std::to_string(type) + "ReadUncompressed",
                         Tga(static_cast<uint8_t>(type), 2, 1, 24, runLengthReadRaw),
                         Decoded{3, 2, 1, {0x20, 0x10, 0x81, 0x50, 0x40, 0x30}}});
    cases.push_back({"Type10ReadAsRuns", Tga(10, 2, 1, 24, runLengthReadRaw),
                     Decoded{3, 2, 1, Repeat({0x30, 0x20, 0x10}, 2)}});
    return cases;
}
INSTANTIATE_TEST_SUITE_P(ImageTypes, DecodeTest, ::testing::ValuesIn(ImageTypeCases()), RowName());

std::vector<DecodeCase> UnsupportedDepthCases() {
    std::vector<DecodeCase> cases = {
        {"Type3Depth8", Tga(3, 1, 1, 8, {0x10}), std::nullopt},
        // Run-length decoding stores three colour bytes a pixel and fits no 16-bit pixel.
        {"RunLengthDepth16", Tga(10, 1, 1, 16, {0x80, 0xFF, 0x7F}), std::nullopt},
        {"RunLengthDepth8", Tga(10, 1, 1, 8, {0x80, 0x10}), std::nullopt},
    };
    // Every depth but 16, 24 and 32 is refused for both types. The body of eight bytes means no
    // case is short of data.
    for (const int depth : {0, 1, 15, 40, 255})
        for (const int type : {2, 10})
            cases.push_back(
                {"Type" + std::to_string(type) + "Depth" + std::to_string(depth),
                 Tga(static_cast<uint8_t>(type), 1, 1, static_cast<uint8_t>(depth), Bytes(8, 0x80)),
                 std::nullopt});
    return cases;
}
INSTANTIATE_TEST_SUITE_P(UnsupportedDepths, DecodeTest,
                         ::testing::ValuesIn(UnsupportedDepthCases()), RowName());

// An image without pixels is an image all the same, with no pixel buffer at all.
std::vector<DecodeCase> EmptyImageCases() {
    // One decoding route: image type, depth, and the bytes per pixel it stores; 16-bit pixels are
    // stored as 3.
    struct Path {
        const char* name;
        uint8_t type;
        uint8_t depth;
        int bytesPerPixel;
    };
    const Path paths[] = {{"Uncompressed24", 2, 24, 3},
                          {"Uncompressed32", 2, 32, 4},
                          {"Packed16", 2, 16, 3},
                          {"RunLength24", 10, 24, 3},
                          {"RunLength32", 10, 32, 4}};
    // Zero width, zero height, and both. The body is there but unread, and the empty expected
    // pixels make ExpectImage require a null buffer.
    const int sizes[][2] = {{0, 3}, {3, 0}, {0, 0}};
    std::vector<DecodeCase> cases;
    for (const Path& path : paths)
        for (const auto& size : sizes)
            cases.push_back(
                {std::string(path.name) + "Width" + std::to_string(size[0]) + "Height" +
                     std::to_string(size[1]),
                 Tga(path.type, static_cast<uint16_t>(size[0]), static_cast<uint16_t>(size[1]),
                     path.depth, Bytes{0xFF} + kFileA + kFileB),
                 Decoded{path.bytesPerPixel, size[0], size[1], {}}});
    return cases;
}
INSTANTIATE_TEST_SUITE_P(EmptyImages, DecodeTest, ::testing::ValuesIn(EmptyImageCases()),
                         RowName());

Bytes Prefix(const Bytes& file, size_t length) {
    return Bytes(file.begin(), file.begin() + length);
}

// Pixels the file does not hold: zero bytes for uncompressed files; for run-length and 16-bit
// files copies of the last pixel read, black before the first.
std::vector<DecodeCase> TruncatedCases() {
    // whole24 is 21 bytes with the depth at byte 16. Prefixes of 13 and 16 bytes lose it and are
    // refused, while 17 bytes keep it and give one black pixel.
    const Bytes whole24 = Tga(2, 1, 1, 24, kFileA);
    // Worked cuts: four bytes of 24-bit data give pixel 30 20 10, then a pixel holding only 0x40
    // as its first file byte, decoded 00 00 40. In Packed16EndsInsideAValue, 0x7C00 is red, and
    // the cut 0x1F joins the kept 0x7C to make 0x7C1F, red plus blue. In
    // RunLengthEndsInsideAPixel, 0x40 overwrites only the first byte of the kept 10 20 30, giving
    // 40 20 30, decoded 30 20 40.
    return {
        {"EmptyFile", {}, std::nullopt},
        {"HeaderEndsInsideTheWidth", Prefix(whole24, 13), std::nullopt},
        {"HeaderEndsBeforeTheDepth", Prefix(whole24, 16), std::nullopt},
        {"HeaderEndsBeforeTheDescriptor", Prefix(whole24, 17), Decoded{3, 1, 1, {0, 0, 0}}},
        {"Uncompressed24WithoutPixels", Tga(2, 2, 1, 24), Decoded{3, 2, 1, Bytes(6, 0)}},
        {"Uncompressed24EndsInsideAPixel", Tga(2, 2, 1, 24, {0x10, 0x20, 0x30, 0x40}),
         Decoded{3, 2, 1, {0x30, 0x20, 0x10, 0x00, 0x00, 0x40}}},
        {"Uncompressed32EndsAfterTheFirstRow", Tga(2, 1, 2, 32, {0x10, 0x20, 0x30, 0x40}),
         Decoded{4, 1, 2, {0x30, 0x20, 0x10, 0x40, 0, 0, 0, 0}}},
        {"ImageIdOf255InAShortFile", With(Tga(2, 2, 1, 24, kFileA + kFileB), kIdLengthOffset, 255),
         Decoded{3, 2, 1, Bytes(6, 0)}},
        {"Packed16WithoutPixels", Tga(2, 2, 1, 16), Decoded{3, 2, 1, Bytes(6, 0)}},
        {"Packed16RepeatsTheLastPixel", Tga(2, 3, 1, 16, {0x1F, 0x00}),
         Decoded{3, 3, 1, Repeat({0, 0, 248}, 3)}},
        // Only the low byte of the cut value arrives; the high byte stays that of the pixel before.
        {"Packed16EndsInsideAValue", Tga(2, 2, 1, 16, {0x00, 0x7C, 0x1F}),
         Decoded{3, 2, 1, {248, 0, 0, 248, 0, 248}}},
        {"RunLengthWithoutPixelsIsBlack", Tga(10, 3, 1, 32), Decoded{4, 3, 1, Bytes(12, 0)}},
        {"RunLengthRepeatsTheLastPixel", Tga(10, 4, 1, 24, Bytes{0x80} + kFileA),
         Decoded{3, 4, 1, Repeat(kA, 4)}},
        {"RunLengthEndsAfterAPacketHeader", Tga(10, 3, 1, 24, Bytes{0x00} + kFileA + Bytes{0x85}),
         Decoded{3, 3, 1, Repeat(kA, 3)}},
        {"RunLengthEndsInsideAPixel", Tga(10, 2, 1, 24, Bytes{0x80} + kFileA + Bytes{0x00, 0x40}),
         Decoded{3, 2, 1, kA + Bytes{0x30, 0x20, 0x40}}},
        {"RunLengthImageIdOf255InAShortFile",
         With(Tga(10, 2, 1, 24, Bytes{0x81} + kFileA), kIdLengthOffset, 255),
         Decoded{3, 2, 1, Bytes(6, 0)}},
    };
}
INSTANTIATE_TEST_SUITE_P(Truncated, DecodeTest, ::testing::ValuesIn(TruncatedCases()), RowName());

// A packet that would carry the image past its last pixel stores only what fits.
std::vector<DecodeCase> OverlongPacketCases() {
    // 0x83 asks for four pixels and 0xFF for 128 where one or two fit. Raw 0x03 carries four, and
    // only A and B are stored. In the last case 0x7F promises 128 pixels of four bytes, but the
    // file holds six: the second pixel gets 5 6 over the kept 3 4, decoded 3 6 5 4.
    return {
        {"RunPastTheLastPixel", Tga(10, 2, 1, 24, Bytes{0x83} + kFileA),
         Decoded{3, 2, 1, Repeat(kA, 2)}},
        {"RunOf128IntoOnePixel", Tga(10, 1, 1, 32, {0xFF, 1, 2, 3, 4}),
         Decoded{4, 1, 1, {3, 2, 1, 4}}},
        {"RawPastTheLastPixel", Tga(10, 2, 1, 24, Bytes{0x03} + kFileA + kFileB + kFileC + kFileC),
         Decoded{3, 2, 1, kA + kB}},
        {"SecondPacketPastTheLastPixel",
         Tga(10, 3, 1, 24, Bytes{0x81} + kFileA + Bytes{0x7F} + RampFilePixels()),
         Decoded{3, 3, 1, kA + kA + Bytes{0xEE, 0x01, 0x00}}},
        {"RawPacketPastTheLastPixelAndTheFile", Tga(10, 2, 1, 32, {0x7F, 1, 2, 3, 4, 5, 6}),
         Decoded{4, 2, 1, {3, 2, 1, 4, 3, 6, 5, 4}}},
    };
}
INSTANTIATE_TEST_SUITE_P(OverlongPackets, DecodeTest, ::testing::ValuesIn(OverlongPacketCases()),
                         RowName());

// A colour map in front of true-colour pixels is skipped by its declared size: entries times
// the entry's bits rounded up to whole bytes. Without colour map type 1 its fields mean nothing.
std::vector<DecodeCase> ColourMapCases() {
    // Each case takes the declared size from these 12 bytes: 2 × 24 bits is 6, 3 × 15 bits rounds
    // to 2 bytes each, again 6, and 1 × 32 bits is 4. 65535 entries of 255 bits, 32 bytes each,
    // reach 2,097,120 bytes past the end, so the pixel reads as black.
    const Bytes map = Bytes(12, 0xCC);
    return {
        {"TwoEntriesOf24Bits", WithColourMap(Tga(2, 1, 1, 24, Prefix(map, 6) + kFileA), 2, 24),
         Decoded{3, 1, 1, kA}},
        {"ThreeEntriesOf15Bits", WithColourMap(Tga(2, 1, 1, 24, Prefix(map, 6) + kFileA), 3, 15),
         Decoded{3, 1, 1, kA}},
        {"OneEntryOf32BitsBeforeRuns",
         WithColourMap(Tga(10, 2, 1, 24, Prefix(map, 4) + Bytes{0x81} + kFileA), 1, 32),
         Decoded{3, 2, 1, Repeat(kA, 2)}},
        {"AfterTheImageId",
         With(WithColourMap(Tga(2, 1, 1, 24, Bytes{9, 9} + Prefix(map, 3) + kFileA), 1, 24),
              kIdLengthOffset, 2),
         Decoded{3, 1, 1, kA}},
        {"OfNoEntries", WithColourMap(Tga(2, 1, 1, 24, kFileA), 0, 24), Decoded{3, 1, 1, kA}},
        {"LongerThanTheFile", WithColourMap(Tga(2, 1, 1, 24, map + kFileA), 65535, 255),
         Decoded{3, 1, 1, {0, 0, 0}}},
        {"FieldsWithoutAMapAreIgnored",
         With(WithColourMap(Tga(2, 1, 1, 24, kFileA), 2, 24), kColourMapTypeOffset, 0),
         Decoded{3, 1, 1, kA}},
    };
}
INSTANTIATE_TEST_SUITE_P(ColourMaps, DecodeTest, ::testing::ValuesIn(ColourMapCases()), RowName());

// Headers whose pixel buffer would pass 256 MiB, however the product is formed, give no image.
struct HugeCase {
    const char* name;
    uint8_t type;
    uint16_t width;
    uint16_t height;
    uint8_t depth;
};

std::ostream& operator<<(std::ostream& out, const HugeCase& c) { return out << c.name; }

class HugeHeaderTest : public ::testing::TestWithParam<HugeCase> {};

TEST_P(HugeHeaderTest, GivesNoImage) {
    const HugeCase& c = GetParam();
    const ImagePtr image = Decode(Tga(c.type, c.width, c.height, c.depth, Bytes{0xFF} + kFileA));
    EXPECT_EQ(image.get(), nullptr);
}

// 65535 × 65535 still fits in 32 bits, but times 4 or 3 it does not. 8192 × 8193 × 4 is one
// 32,768-byte row over. 10922 × 8192 × 3 bytes is 268,419,072, under the cap, while 10923 columns
// give 268,443,648, over it.
INSTANTIATE_TEST_SUITE_P(HugeHeaders, HugeHeaderTest,
                         ::testing::Values(HugeCase{"Largest32", 2, 65535, 65535, 32},
                                           HugeCase{"Largest16", 2, 65535, 65535, 16},
                                           HugeCase{"LargestRunLength24", 10, 65535, 65535, 24},
                                           HugeCase{"OneRowOverTheCap32", 2, 8192, 8193, 32},
                                           HugeCase{"OneColumnOverTheCap24", 10, 10923, 8192, 24}),
                         RowName());

TEST(HugeHeader, ExactlyAtTheCapGivesAFullImage) {
    // Only the first pixel is in the file; the rest, down to the last byte of 268,435,456, are
    // filled with zeros.
    const uint16_t side = 8192;  // 8192 × 8192 × 4 bytes is 256 MiB
    const ImagePtr image = Decode(Tga(2, side, side, 32, {0x10, 0x20, 0x30, 0x40}));
    ASSERT_NE(image.get(), nullptr);
    EXPECT_EQ(uint64_t{4} * side * side, kMaxPixelBytes);
    EXPECT_EQ(image->width, side);
    EXPECT_EQ(image->height, side);
    EXPECT_EQ(Bytes(image->pixels, image->pixels + 4), (Bytes{0x30, 0x20, 0x10, 0x40}));
    EXPECT_EQ(image->pixels[kMaxPixelBytes - 1], 0);
}

// Decoding must end after width × height pixels however little the file holds; a run-length
// file of the largest size allowed and no pixel data at all is the longest such loop.
TEST(HugeHeader, RunLengthWithoutDataEndsFilledWithBlack) {
    const uint16_t side = 8192;
    // 8192 × 8192 is 67,108,864 pixels to fill with no packet to read.
    const ImagePtr image = Decode(Tga(10, side, side, 32));
    ASSERT_NE(image.get(), nullptr);
    EXPECT_EQ(image->pixels[0], 0);
    EXPECT_EQ(image->pixels[kMaxPixelBytes - 1], 0);
}

// A pixel buffer that cannot be had gives no image instead of ending the process. Runs in a
// child process, whose address space alone is capped a little above what it maps already.
#if defined(__SANITIZE_ADDRESS__)
TEST(HugeHeader, PixelBufferThatCannotBeAllocatedGivesNoImage) {
    GTEST_SKIP() << "the address sanitizer reserves more address space than any cap allows";
}
#else
// 0 when no image comes back for want of memory, 1 otherwise, 2 when the cap could not be set.
int DecodeUnderAddressCap(const Bytes& file) {
    // Reads the first field of /proc/self/statm, the process size in pages, multiplies it by the
    // page size, and adds 64 MiB. Making that the address-space limit leaves no room for the 256
    // MiB buffer. A zero page count or a failed setrlimit returns 2, so the test fails instead of
    // passing on a limit never set.
    constexpr rlim_t kHeadroom = rlim_t{64} << 20;  // bytes
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    const rlim_t limit =
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + kHeadroom;
    const rlimit cap{limit, limit};
    if (pages == 0 || setrlimit(RLIMIT_AS, &cap) != 0) return 2;
    TgaFailure failure;
    TgaImage* image = DecodeTGA(file.data(), file.size(), &failure);
    // The number is 8192 × 8192 × 4, the bytes the reader tried to allocate.
    const bool saysWhy = failure.refusal == TgaRefusal::kOutOfMemory &&
                         DescribeTgaFailure(failure) == "out of memory for 268435456 bytes";
    return image == nullptr && saysWhy ? 0 : 1;
}

TEST(HugeHeader, PixelBufferThatCannotBeAllocatedGivesNoImage) {
    const Bytes file = Tga(2, 8192, 8192, 32, kFileA);
    // EXPECT_EXIT runs the statement in a child process, so the lowered limit never reaches the
    // rest of the tests. _Exit hands back the code without running exit handlers.
    EXPECT_EXIT(std::_Exit(DecodeUnderAddressCap(file)), ::testing::ExitedWithCode(0), "");
}
#endif

// Standard output, captured at the file descriptor so that it sees exactly what the reader wrote.
class CapturedStdout {
   public:
    // stdout is flushed before the swap, so earlier buffered text goes to the real output. dup
    // keeps the old descriptor, and dup2 points descriptor 1 at the temporary file.
    CapturedStdout() : file_(std::tmpfile()) {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        dup2(fileno(file_), STDOUT_FILENO);
    }
    ~CapturedStdout() { Restore(); }
    // Restore comes first so everything the reader wrote is flushed into the file before it is
    // read back; after this call nothing more is captured.
    std::string Text() {
        Restore();
        std::string text;
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;) text.push_back(static_cast<char>(c));
        return text;
    }

   private:
    void Restore() {
        // saved_ is -1 once restored, so the destructor after Text does nothing.
        if (saved_ < 0) return;
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        saved_ = -1;
    }
    std::FILE* file_;
    int saved_ = -1;
};

class TempFolder {
   public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "corvane-tga-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place. On failure path stays empty, which each test
        // asserts against before use.
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~TempFolder() {
        // The error_code form of remove_all keeps a failed cleanup from throwing in a destructor.
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
    std::string path;
};

bool WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

struct LoadCase {
    const char* name;
    // Without a file nothing is written, so LoadTGA meets a path that does not exist.
    std::optional<Bytes> file;  // none: no file at that path
    std::optional<Decoded> expected;
    const char* output;  // everything the reader writes to standard output
};

std::ostream& operator<<(std::ostream& out, const LoadCase& c) { return out << c.name; }

class LoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadTest, ReadsTheFileOrSaysWhy) {
    const LoadCase& c = GetParam();
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string path = folder.path + "/image.tga";
    if (c.file) {
        ASSERT_TRUE(WriteFile(path, *c.file));
    }
    // Capturing starts after the file is written, so only what LoadTGA prints is compared, and
    // compared whole.
    CapturedStdout captured;
    TgaFailure failure;
    const ImagePtr image(LoadTGA(path.c_str(), &failure), &FreeTGA);
    EXPECT_EQ(captured.Text(), c.output);
    ExpectImage(image.get(), c.expected);
    ExpectReasonFor(image.get(), failure);
}

// Of these, only the missing file makes the reader print; an empty file and an 8-bit one fail
// silently.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadTest,
    ::testing::Values(
        LoadCase{
            "RunLength32",
            Tga(10, 4, 1, 32, {0x82, 0x10, 0x20, 0x30, 0x40, 0x00, 0x50, 0x60, 0x70, 0x80}),
            Decoded{4, 4, 1, Repeat({0x30, 0x20, 0x10, 0x40}, 3) + Bytes{0x70, 0x60, 0x50, 0x80}},
            ""},
        // Larger than one read of the file, so the pieces must join up.
        LoadCase{"LargerThanOneRead", Tga(2, 256, 128, 24, Repeat(kFileB, 256 * 128)),
                 Decoded{3, 256, 128, Repeat(kB, 256 * 128)}, ""},
        LoadCase{"Missing", std::nullopt, std::nullopt, "\nUnable to load TGA File!\n"},
        LoadCase{"Empty", Bytes{}, std::nullopt, ""},
        LoadCase{"Depth8", Tga(3, 1, 1, 8, {0x10}), std::nullopt, ""}),
    RowName());

// Why the reader gave no image, for each refusal it makes, from a real file at a real path.
struct ReasonCase {
    const char* name;
    // A folder at the path is made before any file; no case here asks for both.
    std::optional<Bytes> file;  // none: nothing at the path; with `folder`, a folder there
    bool folder;
    TgaRefusal refusal;
    const char* reason;
};

std::ostream& operator<<(std::ostream& out, const ReasonCase& c) { return out << c.name; }

class ReasonTest : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(ReasonTest, NamesWhyThereIsNoImage) {
    const ReasonCase& c = GetParam();
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string path = folder.path + "/image.tga";
    if (c.folder) {
        ASSERT_TRUE(fs::create_directory(path));
    }
    if (c.file) {
        ASSERT_TRUE(WriteFile(path, *c.file));
    }
    CapturedStdout quiet;  // the reader's own line for a file it cannot open is LoadTest's
    TgaFailure failure;
    const ImagePtr image(LoadTGA(path.c_str(), &failure), &FreeTGA);
    // Capture ends before the expectations, so gtest's failure messages reach the real standard
    // output.
    quiet.Text();
    EXPECT_EQ(image.get(), nullptr);
    EXPECT_EQ(failure.refusal, c.refusal);
    EXPECT_EQ(DescribeTgaFailure(failure), c.reason);
}

// A directory opens but fails to read. The 16-byte file is the header cut before its depth. The
// cap reasons give the header's width and height and the depth in bits, not the bytes per pixel
// stored.
INSTANTIATE_TEST_SUITE_P(
    Refusals, ReasonTest,
    ::testing::Values(
        ReasonCase{"Missing", std::nullopt, false, TgaRefusal::kCannotOpen,
                   "cannot open (No such file or directory)"},
        ReasonCase{"Folder", std::nullopt, true, TgaRefusal::kCannotRead,
                   "cannot read (Is a directory)"},
        ReasonCase{"Empty", Bytes{}, false, TgaRefusal::kEndsBeforeDepth,
                   "file of 0 bytes ends before its pixel depth"},
        ReasonCase{"EndsBeforeTheDepth", Prefix(Tga(2, 1, 1, 24), 16), false,
                   TgaRefusal::kEndsBeforeDepth, "file of 16 bytes ends before its pixel depth"},
        ReasonCase{"Depth8", Tga(3, 1, 1, 8, {0x10}), false, TgaRefusal::kUnsupportedDepth,
                   "unsupported pixel depth 8"},
        ReasonCase{"Depth15", Tga(2, 1, 1, 15, {0x10, 0x20}), false, TgaRefusal::kUnsupportedDepth,
                   "unsupported pixel depth 15"},
        ReasonCase{"RunLengthDepth16", Tga(10, 1, 1, 16, {0x80, 0xFF, 0x7F}), false,
                   TgaRefusal::kUnsupportedRunDepth,
                   "unsupported pixel depth 16 for run-length data"},
        ReasonCase{"PastTheSizeCap", Tga(2, 8192, 8193, 32, kFileA), false,
                   TgaRefusal::kPastSizeCap,
                   "size 8192x8193 at 32 bits per pixel is past the cap of 256 MiB"},
        ReasonCase{"LargestRunLength", Tga(10, 65535, 65535, 24, Bytes{0xFF} + kFileA), false,
                   TgaRefusal::kPastSizeCap,
                   "size 65535x65535 at 24 bits per pixel is past the cap of 256 MiB"}),
    RowName());

}  // namespace
