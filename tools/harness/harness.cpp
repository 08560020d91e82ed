/*
 * Starts and drives processes for end-to-end tests. Spawn forks a child with its standard output
 * on a pipe, and RunCommand, XServer and Program build on it: short helper commands, the private
 * Xvfb, and the program under test. Session owns one XServer and one Program. It finds the
 * program's window with xdotool, sends it input the same way, and reads the window back as PPM
 * through ImageMagick's import, which ParsePpm turns into a Picture. PollUntil is the shared
 * waiting loop behind every wait. Member order carries state: Session builds x before program, and
 * ProgramWithImages builds dir before session.
 */
#include "tools/harness/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/camera.h"
#include "app/reshape.h"
#include "gfx/texture_paths.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

// kPollInterval is the sleep between tries in PollUntil; kStopGrace is how long Stop waits after
// SIGTERM before it sends SIGKILL.
constexpr Millis kPollInterval{50};
constexpr Millis kStopGrace{3000};

// Builds the null-terminated pointer array that execvp expects; the pointers point into argv's own
// strings, so argv must outlive the result.
std::vector<char*> CArgs(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    return args;
}

// In the child after fork: dies with the test process, so nothing outlives a crashed test.
void DieWithParent() { prctl(PR_SET_PDEATHSIG, SIGKILL); }

// Reads until read returns 0 or -1; on the nonblocking pipe Program sets up, -1 means the pipe is
// empty for now, so this takes what is there without waiting.
void ReadAvailable(int fd, std::string& into) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return;
        into.append(buffer, static_cast<size_t>(n));
    }
}

// Maps a wait status the way a shell does: a normal exit gives its code, and a signal gives 128
// plus its number, so SIGKILL (9) gives 137.
std::optional<int> StatusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return std::nullopt;
}

// Ends a child by its id: politely, then for certain.
void Stop(pid_t pid) {
    // Ids of 0 or below are skipped, since kill would treat them as whole process groups.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    // Checks every 10 ms, for up to kStopGrace, whether the child has exited and been reaped; only
    // after that does it kill outright and wait with blocking.
    const auto until = Clock::now() + kStopGrace;
    while (Clock::now() < until) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(Millis{10});
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// How to start a child process; its standard output always comes back through a pipe.
struct SpawnRequest {
    std::vector<std::string> argv;  // argv[0] is looked up in PATH unless it holds a slash
    std::string display;            // DISPLAY for the child, unless empty
    std::string workDir;            // the child's current folder, unless empty
    std::vector<std::string> env;   // extra NAME=value settings
    std::string errorPath;          // where its standard error goes; ours when empty
};

struct Spawned {
    pid_t pid = -1;  // -1 when it could not be started
    int outFd = -1;  // the read end of its standard output
};

// The pipe's write end becomes the child's standard output, and the parent keeps only the read
// end; on a pipe or fork failure the result has pid -1 and no descriptor.
Spawned Spawn(const SpawnRequest& request) {
    std::vector<char*> args = CArgs(request.argv);
    int fds[2];
    if (pipe(fds) != 0) return Spawned{};
    const pid_t pid = fork();
    if (pid == 0) {
        DieWithParent();
        dup2(fds[1], STDOUT_FILENO);
        // Both original pipe descriptors are closed, so the child's standard output is the only
        // write end left in the child.
        close(fds[0]);
        close(fds[1]);
        if (!request.errorPath.empty()) {
            const int errorFd = open(request.errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // If the error file cannot be opened, standard error stays the parent's.
            if (errorFd >= 0) dup2(errorFd, STDERR_FILENO);
        }
        // Exit codes 126 (bad folder) and 127 (exec failed) follow the shell's convention and come
        // back as the child's exit status.
        if (!request.workDir.empty() && chdir(request.workDir.c_str()) != 0) _exit(126);
        if (!request.display.empty()) setenv("DISPLAY", request.display.c_str(), 1);
        // putenv keeps the given string itself rather than a copy; the child's copy of request
        // stays in place until exec replaces the process.
        for (const std::string& assignment : request.env)
            putenv(const_cast<char*>(assignment.c_str()));
        execvp(args[0], args.data());
        _exit(127);
    }
    // The parent drops its write end before checking pid, so the descriptor is closed on a failed
    // fork too, and the read end sees end of file once the child's side closes.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return Spawned{};
    }
    return Spawned{pid, fds[0]};
}

}  // namespace

// The pixel's bytes start at (y * width + x) * 3; in a 4-wide picture, pixel (1, 2) starts at byte
// 27. Callers keep x and y inside the picture.
Rgb Picture::At(int x, int y) const {
    const size_t i =
        (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
}

// Writes the P6 header and then the raw bytes; fclose always runs, and a short write or a failed
// close both give false.
bool Picture::SavePpm(const std::string& path) const {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    const bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
    return std::fclose(f) == 0 && ok;
}

CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& display,
                         Millis deadline) {
    CommandResult result;
    const Spawned child = Spawn(SpawnRequest{argv, display, "", {}, ""});
    if (child.pid < 0) return result;
    // The remaining time is worked out again each round, so poll never waits past the deadline.
    const auto until = Clock::now() + deadline;
    pollfd pfd{child.outFd, POLLIN, 0};
    char buffer[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<Millis>(until - Clock::now()).count();
        if (left <= 0) {
            // On timeout the child is killed, but it is still reaped by the waitpid below.
            kill(child.pid, SIGKILL);
            break;
        }
        // A poll that times out or is interrupted loops back to check the clock again.
        if (poll(&pfd, 1, static_cast<int>(left)) <= 0) continue;
        const ssize_t n = read(child.outFd, buffer, sizeof buffer);
        // End of file (the child closed its output) or a read error ends collection.
        if (n <= 0) break;
        result.out.append(buffer, static_cast<size_t>(n));
    }
    close(child.outFd);
    int status = 0;
    waitpid(child.pid, &status, 0);
    // A child killed by a signal, including the timeout kill, reports -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// done is tried before the clock is checked, so it runs at least once even with a zero deadline; a
// wait can overrun the deadline by one interval plus one call.
bool PollUntil(const std::function<bool()>& done, Millis deadline) {
    const auto until = Clock::now() + deadline;
    for (;;) {
        if (done()) return true;
        if (Clock::now() >= until) return false;
        std::this_thread::sleep_for(kPollInterval);
    }
}

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "corvane-e2e-XXXXXX").string();
    // mkdtemp fills in the X's in place; if it fails, path stays empty and the destructor removes
    // nothing.
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
}

void CopyImages(const std::string& fromDir, const std::string& toDir) {
    // The target is <toDir>/imagens; with no error_code given, a failed copy throws.
    fs::copy(fromDir, fs::path(toDir) / "imagens", fs::copy_options::recursive);
}

// Half the window in pixels over half the view in world units; with a 600-pixel window and a half
// extent of 1.5, that is 200, so world x 0.75 lands at pixel 300 + 150 = 450.
static double PixelsPerWorldUnit() { return kWindowSize / 2.0 / ViewHalfExtent(); }

int WorldToPixelX(double wx) {
    return static_cast<int>(std::lround(kWindowSize / 2.0 + wx * PixelsPerWorldUnit()));
}
// The sign flips because window rows grow downward.
int WorldToPixelY(double wy) {
    return static_cast<int>(std::lround(kWindowSize / 2.0 - wy * PixelsPerWorldUnit()));
}

// Slot 0 gives (40, 250, 0), slot 1 gives (48, 241, 97) and slot 2 gives (56, 232, 194); the red
// values stay distinct while 40 + 8 * slot stays below 256.
Rgb SlotColour(int slot) {
    // Red alone tells the slots apart; green and blue keep neighbours far from each other.
    return Rgb{static_cast<uint8_t>(40 + 8 * slot), static_cast<uint8_t>(250 - 9 * slot),
               static_cast<uint8_t>((slot * 97) % 256)};
}

// Checks every slot's colour for an exact match, so a blended or filtered pixel gives -1.
int SlotOf(Rgb colour) {
    for (int slot = 0; slot < kTextureSlots; ++slot)
        if (SlotColour(slot) == colour) return slot;
    return -1;
}

void WriteSlotColourImages(const std::string& dir) {
    constexpr int kSide = 4;  // pixels; a power of two, so no scaling on upload
    for (int slot = 0; slot < kTextureSlots; ++slot) {
        const fs::path path = fs::path(dir) / kTexturePaths[slot];
        fs::create_directories(path.parent_path());
        // Uncompressed true colour, 24 bits, bottom-left origin.
        std::vector<uint8_t> file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, kSide, 0, kSide, 0, 24, 0};
        const Rgb c = SlotColour(slot);
        // The 16 pixels follow the header in blue, green, red order, which makes a 66-byte file.
        for (int i = 0; i < kSide * kSide; ++i) file.insert(file.end(), {c.b, c.g, c.r});
        FILE* f = std::fopen(path.c_str(), "wb");
        // An image whose file cannot be opened is skipped without notice.
        if (f == nullptr) continue;
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
}

XServer::XServer() {
    // Xvfb writes the display number it chose to its standard output once it accepts clients.
    const Spawned child = Spawn(SpawnRequest{
        {"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"},
        "",
        "",
        {},
        "/dev/null"});
    pid = child.pid;
    outFd = child.outFd;
    // A failed start leaves display empty, so later helpers run without setting DISPLAY.
    if (pid < 0) return;
    std::string number;
    pollfd pfd{outFd, POLLIN, 0};
    const auto until = Clock::now() + kDeadline;
    // Collects output until a newline, the deadline or end of file; "99\n" gives the display
    // ":99".
    while (number.find('\n') == std::string::npos && Clock::now() < until) {
        if (poll(&pfd, 1, 100) <= 0) continue;
        char c[16];
        const ssize_t n = read(outFd, c, sizeof c);
        if (n <= 0) break;
        number.append(c, static_cast<size_t>(n));
    }
    if (number.find('\n') != std::string::npos) display = ":" + number.substr(0, number.find('\n'));
}

XServer::~XServer() {
    // Stop reaps the server; outFd is closed only afterwards, so the server never writes to a pipe
    // without a reader.
    Stop(pid);
    if (outFd >= 0) close(outFd);
}

Program::Program(const std::string& exe, const std::string& workDir, const std::string& display,
                 const std::vector<std::string>& env)
    : errorPath(workDir + "/stderr.txt") {
    const Spawned child = Spawn(SpawnRequest{{exe}, display, workDir, env, errorPath});
    pid = child.pid;
    outFd = child.outFd;
    // Nonblocking, so that Output returns as soon as the pipe is empty instead of waiting for
    // more.
    if (outFd >= 0) fcntl(outFd, F_SETFL, fcntl(outFd, F_GETFL) | O_NONBLOCK);
}

Program::~Program() {
    // Running reaps a child that has already exited, so Stop is only sent to a live one.
    if (Running()) Stop(pid);
    if (outFd >= 0) close(outFd);
}

const std::string& Program::Output() {
    if (outFd >= 0) ReadAvailable(outFd, output);
    return output;
}

bool Program::Running() {
    // Once exitStatus is set, this returns false without calling waitpid again, so the pid is
    // reaped once only.
    if (pid <= 0 || exitStatus) return false;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid) return true;
    exitStatus = StatusOf(status);
    // Drains the pipe at exit, so the last output is kept.
    Output();
    return false;
}

std::string Program::ErrorOutput() const {
    // A missing file gives an empty string.
    std::ifstream in(errorPath);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Program::WaitForOutput(const std::string& text, Millis deadline) {
    return PollUntil([&] { return Output().find(text) != std::string::npos; }, deadline);
}

std::optional<int> Program::WaitForExit(Millis deadline) {
    // Output is drained whether or not the exit came in time; exitStatus stays empty if it did
    // not.
    PollUntil([&] { return !Running(); }, deadline);
    Output();
    return exitStatus;
}

Session::Session(const std::string& exe, const std::string& workDir,
                 const std::vector<std::string>& env)
    : program(exe, workDir, x.display, env) {}

void Session::Xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    RunCommand(argv, x.display);
}

bool Session::WaitForWindow(Millis deadline) {
    const bool found = PollUntil(
        [&] {
            // If the program has exited, polling stops early; window then stays empty and the wait
            // fails.
            if (!program.Running()) return true;
            const CommandResult r = RunCommand(
                {"xdotool", "search", "--onlyvisible", "--name", "^Corvane$"}, x.display);
            if (r.status != 0 || r.out.empty()) return false;
            // The first line of output is the first matching window id.
            window = r.out.substr(0, r.out.find('\n'));
            return true;
        },
        deadline);
    if (!found || window.empty()) return false;
    Xdotool({"windowfocus", window});
    // The same deadline applies again here, so a full wait can take up to twice it; any capture
    // that parses counts as drawn.
    return WaitForPicture([](const Picture&) { return true; }, deadline).has_value();
}

std::string Session::WindowName() {
    std::string name = RunCommand({"xdotool", "getwindowname", window}, x.display).out;
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

Geometry Session::WindowGeometry() {
    // "Window N\n  Position: X,Y (screen: 0)\n  Geometry: WxH\n"
    const std::string out = RunCommand({"xdotool", "getwindowgeometry", window}, x.display).out;
    // Fields whose label is missing from the output stay 0.
    Geometry g;
    const size_t pos = out.find("Position:");
    const size_t size = out.find("Geometry:");
    if (pos != std::string::npos) std::sscanf(out.c_str() + pos, "Position: %d,%d", &g.x, &g.y);
    if (size != std::string::npos)
        std::sscanf(out.c_str() + size, "Geometry: %dx%d", &g.width, &g.height);
    return g;
}

bool Session::Resize(int width, int height) {
    return RunCommand(
               {"xdotool", "windowsize", window, std::to_string(width), std::to_string(height)},
               x.display)
               .status == 0;
}

void Session::MoveTo(int px, int py) {
    Xdotool({"mousemove", "--window", window, std::to_string(px), std::to_string(py)});
}

// Press and Release act wherever the pointer already is, so they follow a MoveTo.
void Session::Press(int button) { Xdotool({"mousedown", std::to_string(button)}); }

void Session::Release(int button) { Xdotool({"mouseup", std::to_string(button)}); }

void Session::Click(int button, int px, int py) {
    MoveTo(px, py);
    Press(button);
    Release(button);
}

// Focus first: with no window manager, nothing keeps the focus on the window for good.
void Session::Key(const std::string& keysym) { Xdotool({"windowfocus", window, "key", keysym}); }

// The header is read as whitespace-separated tokens, so a header carrying a comment line fails to
// parse.
Picture ParsePpm(const std::string& bytes) {
    Picture picture;
    std::istringstream header(bytes);
    std::string magic;
    int maxValue = 0;
    header >> magic >> picture.width >> picture.height >> maxValue;
    if (!header || magic != "P6" || maxValue != 255 || picture.width <= 0 || picture.height <= 0)
        return Picture{};
    // For "P6\n2 1\n255\n", tellg stops at 10, before the last newline, so the pixels start at 11
    // and need 2 * 1 * 3 = 6 bytes; any bytes past them are ignored.
    const size_t start = static_cast<size_t>(header.tellg()) + 1;  // one whitespace byte
    const size_t size =
        static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3;
    if (bytes.size() < start + size) return Picture{};
    picture.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                       bytes.begin() + static_cast<std::ptrdiff_t>(start + size));
    return picture;
}

Picture ReadPicture(const std::string& path) {
    // Runs with no display, converting to 8-bit PPM on standard output.
    const CommandResult r = RunCommand({"convert", path, "-depth", "8", "ppm:-"}, "");
    return r.status == 0 ? ParsePpm(r.out) : Picture{};
}

Picture Session::Capture() {
    // A failed import, or output that does not parse, gives a picture of width 0.
    const CommandResult r =
        RunCommand({"import", "-silent", "-window", window, "-depth", "8", "ppm:-"}, x.display);
    return r.status == 0 ? ParsePpm(r.out) : Picture{};
}

std::optional<Picture> Session::WaitForPicture(const std::function<bool(const Picture&)>& test,
                                               Millis deadline) {
    std::optional<Picture> last;
    PollUntil(
        [&] {
            Picture p = Capture();
            // Empty captures are skipped and never replace last.
            if (p.width == 0) return false;
            const bool ok = test(p);
            last = std::move(p);
            return ok;
        },
        deadline);
    // The last good capture is tested once more, so test runs twice on it; a picture that never
    // passed gives none.
    if (last && !test(*last)) return std::nullopt;
    return last;
}

// Copies the images into `dir` and hands `dir` on, so that a member can be made from it.
static const std::string& WithImages(const std::string& dir, const std::string& imagesDir) {
    CopyImages(imagesDir, dir);
    return dir;
}

ProgramWithImages::ProgramWithImages(const std::string& imagesDir)
    : session(ProgramPath(), WithImages(dir.path, imagesDir)) {}

bool ProgramWithImages::Started(const char* tool) {
    // On failure, the program's standard error is printed after the message.
    if (session.WaitForWindow()) return true;
    std::fprintf(stderr, "%s: the program's window never appeared\n%s", tool,
                 session.program.ErrorOutput().c_str());
    return false;
}

// The build names both; the environment may point elsewhere (another build of the program).
std::string ProgramPath() {
    const char* exe = std::getenv("CORVANE_EXE");
    // The environment setting wins over the path the build names.
    return exe != nullptr ? exe : CORVANE_EXE;
}

std::string SourceDir() {
    const char* dir = std::getenv("CORVANE_SOURCE_DIR");
    // The environment setting wins over the folder the build names.
    return dir != nullptr ? dir : CORVANE_SOURCE_DIR;
}

}  // namespace e2e
