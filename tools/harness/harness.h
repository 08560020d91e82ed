// End-to-end harness: the real program in a private Xvfb, driven with real X input
// (xdotool) and read back from the real window (ImageMagick's import).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gfx/toolbar.h"

namespace e2e {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

// Where to press, in X's button numbers and window pixels: amid the pixels of each toolbar
// button that answer a press.
namespace input {
constexpr int kLeftButton = 1;
constexpr int kRightButton = 3;
constexpr int kButtonY = kToolbarRows.Middle();
constexpr int kAgenteButtonX = kButtonColumns[0].Middle();
constexpr int kObstaculoButtonX = kButtonColumns[1].Middle();
constexpr int kRunButtonX = kButtonColumns[2].Middle();
}  // namespace input

// The default patience for anything the program must do in response to input.
constexpr Millis kDeadline{20000};

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // rows top to bottom, 3 bytes a pixel
    Rgb At(int x, int y) const;
    bool SavePpm(const std::string& path) const;
};

// Parses a binary PPM (P6, 8 bits); an empty picture when it is not one.
Picture ParsePpm(const std::string& bytes);
// Reads any image file ImageMagick can read; an empty picture when it cannot.
Picture ReadPicture(const std::string& path);

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// Result of a short helper command (xdotool, import).
struct CommandResult {
    int status = -1;  // exit status, or -1 when it did not run or was killed
    std::string out;
};

// The patience for a short helper command.
constexpr Millis kCommandDeadline{30000};

// Runs argv with DISPLAY set to the given display (unless empty), collecting standard output;
// kills it when the deadline passes.
CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& display,
                         Millis deadline = kCommandDeadline);

// Polls `done` until it holds or the deadline passes; returns whether it held.
bool PollUntil(const std::function<bool()>& done, Millis deadline = kDeadline);

// A temporary folder, removed with everything in it when this goes.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;
};

// Copies the committed images (or any folder of them) to <dir>/imagens.
void CopyImages(const std::string& fromDir, const std::string& toDir);

// Where a world point appears in the window through the program's camera.
int WorldToPixelX(double wx);
int WorldToPixelY(double wy);

// A stand-in image set for pixel checks: every slot one solid colour of its own, so that a
// pixel read back names the slot drawn there.
Rgb SlotColour(int slot);
// The slot whose colour this is, or -1.
int SlotOf(Rgb colour);
// Writes the 24 solid images under <dir>/imagens, at the paths the program opens.
void WriteSlotColourImages(const std::string& dir);

// A private X server on a free display number.
struct XServer {
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    pid_t pid = -1;
    int outFd = -1;       // kept open while the server runs, so that its output has a reader
    std::string display;  // ":N"
};

// The program under test, started in workDir on a display, its standard output captured and its
// standard error kept in <workDir>/stderr.txt.
struct Program {
    Program(const std::string& exe, const std::string& workDir, const std::string& display,
            const std::vector<std::string>& env = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Everything the program has written to standard output so far.
    const std::string& Output();
    bool WaitForOutput(const std::string& text, Millis deadline = kDeadline);
    // The exit status once the process has ended, or none if it is still running at the deadline.
    std::optional<int> WaitForExit(Millis deadline = kDeadline);
    bool Running();
    std::string ErrorOutput() const;

    pid_t pid = -1;
    std::string errorPath;
    int outFd = -1;
    std::string output;
    std::optional<int> exitStatus;
};

// The program's window on its private display, and the input it can be sent.
struct Session {
    // Starts an X server and the program; `workDir` must already hold what the program reads.
    // `env` holds extra NAME=value settings for the program.
    Session(const std::string& exe, const std::string& workDir,
            const std::vector<std::string>& env = {});

    // Waits until the program's window is mapped and has drawn; false on a timeout.
    bool WaitForWindow(Millis deadline = kDeadline);
    std::string WindowName();
    Geometry WindowGeometry();
    bool Resize(int width, int height);

    // Input, relative to the window's top-left pixel. Buttons are X's: 1 left, 2 middle, 3 right.
    void MoveTo(int x, int y);
    void Press(int button);
    void Release(int button);
    void Click(int button, int x, int y);
    void Key(const std::string& keysym);

    Picture Capture();
    // Captures until `test` holds for the picture or the deadline passes; returns the last one.
    std::optional<Picture> WaitForPicture(const std::function<bool(const Picture&)>& test,
                                          Millis deadline = kDeadline);

    XServer x;
    Program program;
    std::string window;  // X window id, decimal

   private:
    void Xdotool(const std::vector<std::string>& args);
};

// The program in a fresh temporary folder holding a copy of a folder of images, on a private
// display: how the tour, the frame-rate tool and the soak run it.
struct ProgramWithImages {
    explicit ProgramWithImages(const std::string& imagesDir);
    // Waits for the window; when it never appears, says so on standard error under the name of
    // `tool`, with what the program wrote there, and returns false.
    bool Started(const char* tool);

    TempDir dir;
    Session session;
};

std::string ProgramPath();
std::string SourceDir();

}  // namespace e2e
