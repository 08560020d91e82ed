// Loading the 24 images at start-up: the program shows frames only once every image has loaded,
// and ends with status 0, before any frame, at the first one it cannot load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
    explicit MarkedRun(const std::string& dir)
        : marker(dir + "/first-frame"),
          program(e2e::ProgramPath(), dir, x.display, MarkerEnvironment(marker)) {}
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

struct StartCase {
    const char* name;
    void (*prepare)(const std::string& dir);
    bool starts;  // keeps running and shows frames; otherwise ends with status 0 and shows none
    const char* output;  // everything written to standard output
};

std::ostream& operator<<(std::ostream& out, const StartCase& c) { return out << c.name; }

constexpr const char* kUnableToLoad = "\nUnable to load TGA File!\n";

class TexturesTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(TexturesTest, StartsOnlyWithEveryImageReadable) {
    const StartCase& c = GetParam();
    e2e::TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    c.prepare(dir.path);
    MarkedRun run(dir.path);
    ASSERT_FALSE(run.x.display.empty()) << "Xvfb did not start";

    if (c.starts) {
        EXPECT_TRUE(e2e::PollUntil([&] { return run.FrameShown(); })) << run.program.Output();
        EXPECT_TRUE(run.program.Running());
    } else {
        EXPECT_EQ(run.program.WaitForExit(), std::optional<int>(0));
        EXPECT_FALSE(run.FrameShown());
    }
    EXPECT_EQ(run.program.Output(), c.output);
    const std::string errors = run.program.ErrorOutput();
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
}

INSTANTIATE_TEST_SUITE_P(
    Images, TexturesTest,
    ::testing::Values(StartCase{"AllPresent", AllImages, true, ""},
                      StartCase{"GoalMissing", SlotMissing<kSlotGoal>, false, kUnableToLoad},
                      StartCase{"FirstMissing", SlotMissing<kSlotStanding>, false, kUnableToLoad},
                      StartCase{"LastMissing", SlotMissing<kSlotSelectionBox>, false,
                                kUnableToLoad},
                      StartCase{"NoImagensFolder", NoImagensFolder, false, kUnableToLoad},
                      StartCase{"GoalOfDepth8", GoalOfDepth8, false, ""},
                      StartCase{"GoalEmpty", GoalEmpty, false, ""},
                      StartCase{"RunLength16Background", EditingBackgroundRunLength16, false, ""}),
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
