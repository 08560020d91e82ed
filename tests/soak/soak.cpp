// Soak: the real program under Xvfb fed a long, seeded stream of random input, then ended with
// Escape. Passes when the program exits with status 0, its error stream holds no sanitizer
// report and every F3 diagnostic it printed is well formed.
//
//   corvane_soak [--seed N] [--seconds S] [--images DIR]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/reshape.h"
#include "gfx/toolbar.h"
#include "tools/harness/harness.h"

namespace {

constexpr int kWindow = kWindowSize;  // pixels
constexpr int kEventsPerBatch = 40;   // xdotool commands sent by one process
// The band of mode buttons, in pixels.
constexpr int kToolbarTop = kToolbarRows.first;
constexpr int kToolbarLeft = kButtonColumns[0].first;
constexpr int kToolbarRight = kButtonColumns[kToolbarButtons - 1].last;

struct Options {
    unsigned seed = 1;
    int seconds = 60;
    std::string images;
};

Options ParseOptions(int argc, char** argv) {
    Options o;
    o.images = e2e::SourceDir() + "/imagens";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seed") == 0)
            o.seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
        else if (std::strcmp(argv[i], "--seconds") == 0)
            o.seconds = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--images") == 0)
            o.images = argv[i + 1];
    }
    return o;
}

// Builds batches of xdotool commands from a seeded generator, so a run can be replayed.
struct InputStream {
    std::mt19937 random;
    std::string window;

    int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }

    void Move(std::vector<std::string>& cmd, int x, int y) {
        cmd.insert(cmd.end(),
                   {"mousemove", "--window", window, std::to_string(x), std::to_string(y)});
    }
    void Click(std::vector<std::string>& cmd, int button, int x, int y) {
        Move(cmd, x, y);
        cmd.insert(cmd.end(),
                   {"mousedown", std::to_string(button), "mouseup", std::to_string(button)});
    }
    int f3Sent = 0;

    // Focus first, as the harness does: nothing keeps the focus on the window for good.
    void Key(std::vector<std::string>& cmd, const char* keysym) {
        cmd.insert(cmd.end(), {"windowfocus", window, "key", keysym});
        if (std::strcmp(keysym, "F3") == 0) ++f3Sent;
    }
    // Pixels anywhere, with the edges and the toolbar band drawn often.
    int AnyX() {
        const int pick = Between(0, 9);
        if (pick == 0) return 0;
        if (pick == 1) return kWindow - 1;
        if (pick == 2) return Between(kToolbarLeft - 2, kToolbarRight + 2);
        return Between(0, kWindow - 1);
    }
    int AnyY() {
        const int pick = Between(0, 9);
        if (pick == 0) return 0;
        if (pick == 1) return kWindow - 1;
        if (pick <= 3) return Between(kToolbarTop - 2, kWindow - 1);
        return Between(0, kWindow - 1);
    }

    // One random action, as xdotool commands.
    void AddAction(std::vector<std::string>& cmd) {
        const int kind = Between(0, 99);
        if (kind < 30) {
            Move(cmd, AnyX(), AnyY());
        } else if (kind < 55) {
            Click(cmd, 1, AnyX(), AnyY());
        } else if (kind < 63) {
            Click(cmd, 3, AnyX(), AnyY());
        } else if (kind < 66) {
            Click(cmd, Between(0, 1) ? 2 : Between(4, 5), AnyX(), AnyY());  // middle button, wheel
        } else if (kind < 72) {
            // A press and a drag, the release elsewhere.
            Move(cmd, AnyX(), AnyY());
            const std::string button = std::to_string(Between(1, 3));
            cmd.insert(cmd.end(), {"mousedown", button});
            Move(cmd, AnyX(), AnyY());
            cmd.insert(cmd.end(), {"mouseup", button});
        } else if (kind < 80) {
            // A mode button.
            Click(cmd, 1, Between(kToolbarLeft, kToolbarRight), Between(kToolbarTop, kWindow - 1));
        } else if (kind < 85) {
            // Many agents on one pixel, often inside whatever obstacle lies there.
            const int x = AnyX(), y = Between(0, kToolbarTop - 1);
            for (int i = Between(2, 12); i > 0; --i) Click(cmd, 1, x, y);
        } else if (kind < 92) {
            Key(cmd, "F3");
        } else if (kind < 94) {
            Key(cmd, "space");
        } else {
            const char* keys[] = {"a", "Return", "F1", "Up", "Tab", "BackSpace", "1"};
            Key(cmd, keys[Between(0, 6)]);
        }
    }
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
        lines.push_back(text.substr(from, nl - from));
    if (from < text.size()) lines.push_back(text.substr(from));  // unterminated: malformed
    return lines;
}

// Every F3 diagnostic is three complete lines in order, the world point matching the pixel.
bool DiagnosticsWellFormed(const std::string& out, int* count) {
    const std::vector<std::string> lines = Lines(out);
    *count = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("PIXELS:", 0) != 0) continue;
        int px = 0, py = 0, used = 0;
        if (std::sscanf(lines[i].c_str(), "PIXELS: x %d,y %d%n", &px, &py, &used) != 2 ||
            static_cast<size_t>(used) != lines[i].size() || i + 2 >= lines.size())
            return false;
        char world[128];
        std::snprintf(world, sizeof world, "RELATIVO: x %f,y %f", px * 0.00625 - 2,
                      2 - py * 0.00625);
        const std::string& fps = lines[i + 2];
        if (lines[i + 1] != world || fps.rfind("FPS: ", 0) != 0 || fps.size() == 5 ||
            fps.find_first_not_of("0123456789", 5) != std::string::npos)
            return false;
        ++*count;
        i += 2;
    }
    return out.empty() || out.back() == '\n';
}

// The F3 diagnostics the program has printed so far, counted as its output grows.
struct Answers {
    size_t scanned = 0;
    int count = 0;

    int Update(const std::string& out) {
        for (size_t at; (at = out.find("FPS: ", scanned)) != std::string::npos; ++count)
            scanned = at + 1;
        return count;
    }
};

// Waits until the program has answered every F3 sent so far: a round trip through its input
// queue, so that input never piles up faster than the program takes it.
bool CaughtUp(e2e::Session& session, Answers& answers, int f3Sent) {
    return e2e::PollUntil([&] { return answers.Update(session.program.Output()) >= f3Sent; });
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    std::printf("soak: seed %u, %d s, images from %s\n", options.seed, options.seconds,
                options.images.c_str());
    e2e::ProgramWithImages run(options.images);
    if (!run.Started("soak")) {
        std::printf("soak: FAILED\n");
        return 1;
    }
    e2e::Session& session = run.session;

    InputStream input{std::mt19937(options.seed), session.window};
    const auto until = e2e::Clock::now() + std::chrono::seconds(options.seconds);
    long actions = 0;
    int resizes = 0;
    bool caughtUp = true;
    Answers answers;
    while (caughtUp && e2e::Clock::now() < until && session.program.Running()) {
        std::vector<std::string> cmd{"xdotool"};
        for (int i = 0; i < kEventsPerBatch; ++i, ++actions) input.AddAction(cmd);
        input.Key(cmd, "F3");
        e2e::RunCommand(cmd, session.x.display);
        caughtUp = CaughtUp(session, answers, input.f3Sent);
        if (input.Between(0, 19) == 0) {
            // A resize, sometimes of one side only, then back to the square.
            session.Resize(input.Between(1, 900),
                           input.Between(0, 1) ? kWindow : input.Between(1, 900));
            session.Resize(kWindow, kWindow);
            ++resizes;
        }
    }

    const bool survived = session.program.Running();
    session.Key("Escape");
    const std::optional<int> status = session.program.WaitForExit();
    const std::string errors = session.program.ErrorOutput();
    int diagnostics = 0;
    const bool wellFormed = DiagnosticsWellFormed(session.program.Output(), &diagnostics);
    const bool clean = errors.find("Sanitizer") == std::string::npos &&
                       errors.find("runtime error") == std::string::npos;

    std::printf("soak: %ld actions, %d resizes, %d F3 diagnostics of %d F3 presses\n", actions,
                resizes, diagnostics, input.f3Sent);
    if (!survived) std::printf("soak: FAILED, the program ended before Escape\n");
    if (survived && !caughtUp) std::printf("soak: FAILED, the program stopped answering F3\n");
    if (diagnostics != input.f3Sent) std::printf("soak: FAILED, not every F3 was answered\n");
    if (status != std::optional<int>(0))
        std::printf("soak: FAILED, exit status %d\n", status ? *status : -1);
    if (!wellFormed) std::printf("soak: FAILED, a malformed F3 diagnostic\n");
    if (!clean) std::printf("soak: FAILED, the error stream holds a report:\n%s\n", errors.c_str());
    const bool passed = survived && caughtUp && diagnostics == input.f3Sent &&
                        status == std::optional<int>(0) && wellFormed && clean;
    std::printf("soak: %s\n", passed ? "passed" : "FAILED");
    return passed ? 0 : 1;
}
