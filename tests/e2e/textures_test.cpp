// Loading the 24 images at start-up: the program shows frames only once every image has loaded,
// and ends with status 1, before any frame, at the first one it cannot load, naming it and the
// reason on standard error. Standard output says only what the reader says of a missing file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/slots.h"
#include "gfx/texture_paths.h"
#include "tests/e2e/program_fixture.h"
#include "tests/support/row_name.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The program under test learns from these where to leave its first-frame mark.
std::vector<std::string> MarkerEnvironment(const std::string& marker) {
    return e2e::FrameMarkerEnvironment({"CORVANE_FRAME_MARKER=" + marker});
}

// The program started in `dir` on a private display, leaving a mark at its first frame.
struct MarkedRun {
    MarkedRun(const std::string& exe, const std::string& dir)
        : marker(dir + "/first-frame"), program(exe, dir, x.display, MarkerEnvironment(marker)) {}
    bool FrameShown() const { return fs::exists(marker); }

    e2e::XServer x;
    std::string marker;
    e2e::Program program;
};

void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

fs::path SlotFile(const std::string& dir, int slot) { return fs::path(dir) / kTexturePaths[slot]; }

void AllImages(const std::string& dir) { e2e::WriteSlotColourImages(dir); }

void NoImagensFolder(const std::string&) {}

template <int kSlot>
void SlotMissing(const std::string& dir) {
    e2e::WriteSlotColourImages(dir);
    fs::remove(SlotFile(dir, kSlot));
}

// An 8-bit grey image: a depth the reader does not decode.
void GoalOfDepth8(const std::string& dir) {
    e2e::WriteSlotColourImages(dir);
    WriteFile(SlotFile(dir, kSlotGoal),
              {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 8, 0, 0x80});
}

// Run-length pixels of 16 bits, which the reader refuses like any depth it cannot decode.
void EditingBackgroundRunLength16(const std::string& dir) {
    e2e::WriteSlotColourImages(dir);
    WriteFile(SlotFile(dir, kSlotEditingBackground),
              {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 16, 0, 0x80, 0xFF, 0x7F});
}

void GoalEmpty(const std::string& dir) {
    e2e::WriteSlotColourImages(dir);
    WriteFile(SlotFile(dir, kSlotGoal), {});
}

void GoalIsAFolder(const std::string& dir) {
    e2e::WriteSlotColourImages(dir);
    fs::remove(SlotFile(dir, kSlotGoal));
    fs::create_directory(SlotFile(dir, kSlotGoal));
}

// The header of a 32-bit image of `width` by `height` pixels and no pixel data, which the reader
// fills with black.
Bytes BlackHeader(uint16_t width, uint16_t height) {
    return {0,
            0,
            2,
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
            32,
            0};
}

// One row more than the 256 MiB the reader allows an image.
void GoalPastTheSizeCap(const std::string& dir) {
    e2e::WriteSlotColourImages(dir);
    WriteFile(SlotFile(dir, kSlotGoal), BlackHeader(8192, 8193));
}

// Exactly the 256 MiB allowed, started with less memory than that for its data (the program
// needs about 70 MiB to get there): the pixel buffer cannot be had.
constexpr int kDataCapKiB = 192 * 1024;
const char* const kCappedProgram = "capped-corvane";

void GoalPastTheMemory(const std::string& dir) {
    e2e::WriteSlotColourImages(dir);
    WriteFile(SlotFile(dir, kSlotGoal), BlackHeader(8192, 8192));
    const std::string script = dir + "/" + kCappedProgram;
    std::ofstream(script) << "#!/bin/sh\nulimit -d " << kDataCapKiB << "\nexec "
                          << e2e::ProgramPath() << "\n";
    chmod(script.c_str(), 0755);
}

struct StartCase {
    const char* name;
    void (*prepare)(const std::string& dir);
    const char* output;  // everything written to standard output
    // Its one line on standard error, when it ends with status 1 and shows no frame; none when
    // it keeps running and shows frames.
    const char* error;
    bool dataCapped = false;  // started through the script GoalPastTheMemory writes
};

std::ostream& operator<<(std::ostream& out, const StartCase& c) { return out << c.name; }

constexpr const char* kUnableToLoad = "\nUnable to load TGA File!\n";
constexpr int kImageRefusedStatus = 1;

// The lines of the program's standard error that speak for Corvane; the rest is the libraries'.
std::vector<std::string> CorvaneLines(const std::string& errors) {
    std::vector<std::string> lines;
    std::istringstream in(errors);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Corvane", 0) == 0) lines.push_back(line);
    return lines;
}

class TexturesTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(TexturesTest, StartsOnlyWithEveryImageReadable) {
    const StartCase& c = GetParam();
    e2e::TempDir dir;
    ASSERT_FALSE(dir.path.empty());
#if defined(__SANITIZE_ADDRESS__)
    if (c.dataCapped) GTEST_SKIP() << "the address sanitizer needs more memory than the cap";
#endif
    c.prepare(dir.path);
    MarkedRun run(c.dataCapped ? dir.path + "/" + kCappedProgram : e2e::ProgramPath(), dir.path);
    ASSERT_FALSE(run.x.display.empty()) << "Xvfb did not start";

    if (c.error == nullptr) {
        EXPECT_TRUE(e2e::PollUntil([&] { return run.FrameShown(); })) << run.program.Output();
        EXPECT_TRUE(run.program.Running());
    } else {
        EXPECT_EQ(run.program.WaitForExit(), std::optional<int>(kImageRefusedStatus));
        EXPECT_FALSE(run.FrameShown());
    }
    EXPECT_EQ(run.program.Output(), c.output);
    const std::string errors = run.program.ErrorOutput();
    const std::vector<std::string> expected =
        c.error == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.error};
    EXPECT_EQ(CorvaneLines(errors), expected) << errors;
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
}

INSTANTIATE_TEST_SUITE_P(
    Images, TexturesTest,
    ::testing::Values(
        StartCase{"AllPresent", AllImages, "", nullptr},
        StartCase{"GoalMissing", SlotMissing<kSlotGoal>, kUnableToLoad,
                  "Corvane: imagens/goal.tga: cannot open (No such file or directory)"},
        StartCase{"FirstMissing", SlotMissing<kSlotStanding>, kUnableToLoad,
                  "Corvane: imagens/agente/00.tga: cannot open (No such file or directory)"},
        StartCase{"LastMissing", SlotMissing<kSlotSelectionBox>, kUnableToLoad,
                  "Corvane: imagens/select_ag.tga: cannot open (No such file or directory)"},
        StartCase{"NoImagensFolder", NoImagensFolder, kUnableToLoad,
                  "Corvane: imagens/agente/00.tga: cannot open (No such file or directory)"},
        StartCase{"GoalIsAFolder", GoalIsAFolder, "",
                  "Corvane: imagens/goal.tga: cannot read (Is a directory)"},
        StartCase{"GoalOfDepth8", GoalOfDepth8, "",
                  "Corvane: imagens/goal.tga: unsupported pixel depth 8"},
        StartCase{"GoalEmpty", GoalEmpty, "",
                  "Corvane: imagens/goal.tga: file of 0 bytes ends before its pixel depth"},
        StartCase{"RunLength16Background", EditingBackgroundRunLength16, "",
                  "Corvane: imagens/debug.tga: unsupported pixel depth 16 for run-length data"},
        StartCase{"GoalPastTheSizeCap", GoalPastTheSizeCap, "",
                  "Corvane: imagens/goal.tga: size 8192x8193 at 32 bits per pixel is past the cap "
                  "of 256 MiB"},
        StartCase{"GoalPastTheMemory", GoalPastTheMemory, "",
                  "Corvane: imagens/goal.tga: out of memory for 268435456 bytes", true}),
    RowName());

// The images committed in imagens/ are the ones a user sees: the program must start with them.
TEST(CommittedImages, ProgramStartsAndDrawsWithThem) {
    const fs::path images = fs::path(e2e::SourceDir()) / "imagens";
    if (!fs::is_directory(images)) GTEST_SKIP() << "no imagens/ folder committed yet";
    e2e::ProgramWithImages run(images.string());
    ASSERT_FALSE(run.dir.path.empty());
    e2e::Session& session = run.session;
    ASSERT_FALSE(session.x.display.empty()) << "Xvfb did not start";
    ASSERT_TRUE(session.WaitForWindow()) << session.program.Output();
    EXPECT_EQ(session.program.Output(), "");
    session.Key("Escape");
    EXPECT_EQ(session.program.WaitForExit(), std::optional<int>(0));
    const std::string errors = session.program.ErrorOutput();
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
}

}  // namespace
