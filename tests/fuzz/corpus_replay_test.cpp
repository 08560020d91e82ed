// Every input the fuzzer was seeded with or has crashed on, decoded in the ordinary build: each
// gives a sound image or none with its reason, and the same one every time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/tga.h"
#include "tests/fuzz/tga_invariants.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes PixelsOf(const TgaImage* image) {
    if (image == nullptr || image->pixels == nullptr) return {};
    const size_t n = static_cast<size_t>(image->width) * static_cast<size_t>(image->height) *
                     static_cast<size_t>(image->bytesPerPixel);
    return Bytes(image->pixels, image->pixels + n);
}

// Decodes every file of a folder of the fuzzer's inputs; returns how many there were.
size_t ReplayFolder(const std::string& folder) {
    size_t files = 0;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path(CORVANE_SOURCE_DIR) / folder)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        SCOPED_TRACE(entry.path().filename().string());
        const Bytes file = ReadFile(entry.path());
        TgaFailure failure;
        TgaImage* first = DecodeTGA(file.data(), file.size(), &failure);
        TgaImage* second = DecodeTGA(file.data(), file.size());
        EXPECT_EQ(tga_invariants::Fault(file.data(), file.size(), first, failure), "");
        EXPECT_EQ(first == nullptr, second == nullptr);
        EXPECT_EQ(PixelsOf(first), PixelsOf(second));
        FreeTGA(first);
        FreeTGA(second);
    }
    return files;
}

TEST(CorpusReplay, SeedAndRegressionInputsGiveSoundImagesOrNone) {
    EXPECT_GT(ReplayFolder("tests/fuzz/corpus"), 0u) << "the seed corpus is missing";
}

TEST(CorpusReplay, SavedCrashInputsGiveSoundImagesOrNone) { ReplayFolder("tests/fuzz/crashes"); }

}  // namespace
