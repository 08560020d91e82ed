// A GoogleTest fixture: the real program started in a temporary folder holding the solid-colour
// image set, its window up and drawn.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "e2e/harness.h"

namespace e2e {

class ProgramTest : public ::testing::Test {
   protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path.empty());
        WriteSlotColourImages(dir.path);
        session = std::make_unique<Session>(ProgramPath(), dir.path);
        ASSERT_FALSE(session->x.display.empty()) << "Xvfb did not start";
        ASSERT_TRUE(session->WaitForWindow()) << session->program.Output();
    }

    // The slot drawn at a world point of a picture, or -1.
    static int SlotAtWorld(const Picture& p, double wx, double wy) {
        return SlotOf(p.At(WorldToPixelX(wx), WorldToPixelY(wy)));
    }

    TempDir dir;
    std::unique_ptr<Session> session;
};

}  // namespace e2e
