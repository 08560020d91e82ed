// A GoogleTest fixture: the real program started in a temporary folder holding the solid-colour
// image set, its window up and drawn.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tools/harness/harness.h"

namespace e2e {

// Settings that preload the frame marker (frame_marker.cpp) into the program, with its own.
inline std::vector<std::string> FrameMarkerEnvironment(std::vector<std::string> settings) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    settings.push_back(std::string("LD_PRELOAD=") + CORVANE_FRAME_MARKER_LIBRARY);
    // The sanitizer runtime would refuse to start behind a preloaded library.
    settings.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                       ":verify_asan_link_order=0");
    return settings;
}

class ProgramTest : public ::testing::Test {
   protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path.empty());
        WriteSlotColourImages(dir.path);
        session = std::make_unique<Session>(ProgramPath(), dir.path, environment);
        ASSERT_FALSE(session->x.display.empty()) << "Xvfb did not start";
        ASSERT_TRUE(session->WaitForWindow()) << session->program.Output();
    }

    // Ends the program as a user would, so that a sanitizer build also checks for leaks, and
    // insists that nothing went wrong on the way.
    void TearDown() override {
        if (session == nullptr) return;
        if (session->program.Running()) {
            session->Key("Escape");
            EXPECT_EQ(session->program.WaitForExit(), std::optional<int>(0));
        }
        const std::string errors = session->program.ErrorOutput();
        EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
    }

    // The slot drawn at a world point of a picture, or -1.
    static int SlotAtWorld(const Picture& p, double wx, double wy) {
        return SlotOf(p.At(WorldToPixelX(wx), WorldToPixelY(wy)));
    }

    std::vector<std::string> environment;  // extra settings for the program
    TempDir dir;
    std::unique_ptr<Session> session;
};

}  // namespace e2e
