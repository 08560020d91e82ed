// Measures the frame rate of the real program under a private X server: fills it with agents and
// obstacles through real clicks, then reads the rate that F3 prints while editing and while
// running. Prints a Markdown table, one row per scene.
//
//   corvane_framerate [--agents 0,1000,2000,4000] [--obstacles 20] [--readings 5]
//                     [--selected yes|no] [--shots FOLDER] [--images FOLDER]
//   corvane_framerate --grid N
//
// Placed agents are selected, so each is drawn over its highlight; with --selected no, a selection
// box around nothing clears the highlights before the readings. With --shots, it also saves
// pictures of each scene that depend only on the clicks, not on the frame rate: while editing,
// with a half-drawn obstacle; and, without agents, while running, with the goal beneath the
// toolbar and a half-drawn selection box. Two builds of the program (CORVANE_EXE names the one
// to start) can then be compared pixel for pixel. With --grid, it only prints where it would click
// N agents, one "x y" line each, so that the page can be given the same scene.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/reshape.h"
#include "gfx/toolbar.h"
#include "tools/harness/harness.h"

namespace fs = std::filesystem;

using namespace e2e::input;

namespace {

struct Point {
    int x, y;
};

// The part of the window that places things: clear of the edges and above the toolbar band.
constexpr int kFieldMargin = 12;                         // pixels
constexpr int kFieldLeft = kFieldMargin;                 // pixels across
constexpr int kFieldRight = kWindowSize - kFieldMargin;  // pixels across
constexpr int kFieldTop = kFieldMargin;                  // pixels down
constexpr int kFieldBottom = kToolbarRows.first - 16;    // pixels down
constexpr int kObstaculoSide = 24;                       // pixels
constexpr int kClicksPerBatch = 200;  // one xdotool run each, then an F3 round trip
// The program measures its rate once a second: after a mode change, the first measurement may
// still count frames of the old mode, the second one cannot.
constexpr e2e::Millis kSettle{2300};
constexpr e2e::Millis kBetweenReadings{1100};
// Once the program has answered F3 it has handled the input sent before, but the frame showing
// that input may still be ahead: the one being drawn as it arrived, then the next.
constexpr int kFramesToShowInput = 2;
constexpr e2e::Millis kLongestFrameWait{2000};
// Where the pictures open a rectangle and leave the pointer, in window pixels.
constexpr Point kOpenCorner{100, 100};
constexpr Point kPointer{230, 190};
// Beneath the middle button, which is opaque and covers the whole goal marker however it turns:
// low enough that the marker's turned corners stay below the button's top edge.
const Point kHiddenGoal{e2e::WorldToPixelX(kButtonCentreX[1]), 615};

struct Options {
    std::vector<int> agentes{0, 1000, 2000, 4000};
    int obstaculos = 20;
    int readings = 5;
    bool selected = true;
    std::string shots;   // folder for the pictures; none when empty
    std::string images;  // folder of the images the program reads
    int grid = -1;       // agents whose places to print instead of measuring; none when negative
};

// `count` points spread over the field on a grid of near-square cells, row by row.
std::vector<Point> Grid(int count) {
    std::vector<Point> points;
    if (count <= 0) return points;
    const int width = kFieldRight - kFieldLeft;
    const int height = kFieldBottom - kFieldTop;
    int columns = 1;
    while (columns * (columns * height / width + 1) < count) ++columns;
    const int rows = (count + columns - 1) / columns;
    for (int i = 0; i < count; ++i) {
        const int column = i % columns;
        const int row = i / columns;
        points.push_back({kFieldLeft + (2 * column + 1) * width / (2 * columns),
                          kFieldTop + (2 * row + 1) * height / (2 * rows)});
    }
    return points;
}

// The rates of F3's answers so far (its "FPS: n" lines), in order.
std::vector<int> FrameRatesPrinted(const std::string& output) {
    std::vector<int> rates;
    for (size_t at = output.find("FPS: "); at != std::string::npos;
         at = output.find("FPS: ", at + 1))
        rates.push_back(std::atoi(output.c_str() + at + 5));
    return rates;
}

struct Driver {
    e2e::Session& session;
    std::string error;

    // Presses F3 and returns the rate it printed, or -1 when no answer came. Every event sent
    // before it has been handled once the answer is there.
    int AskFrameRate() {
        const size_t before = FrameRatesPrinted(session.program.Output()).size();
        session.Key("F3");
        std::vector<int> rates;
        const bool answered = e2e::PollUntil([&] {
            rates = FrameRatesPrinted(session.program.Output());
            return rates.size() > before;
        });
        if (!answered) return -1;
        return rates.back();
    }

    // Left clicks at every point, in batches of one xdotool run each.
    bool ClickAll(const std::vector<Point>& points) {
        for (size_t start = 0; start < points.size(); start += kClicksPerBatch) {
            std::vector<std::string> argv{"xdotool"};
            const size_t end = std::min(points.size(), start + kClicksPerBatch);
            for (size_t i = start; i < end; ++i) {
                argv.insert(argv.end(),
                            {"mousemove", "--window", session.window, std::to_string(points[i].x),
                             std::to_string(points[i].y), "mousedown", "1", "mouseup", "1"});
            }
            if (e2e::RunCommand(argv, session.x.display).status != 0) return Fail("xdotool failed");
            if (AskFrameRate() < 0) return Fail("the program stopped answering F3");
        }
        return true;
    }

    bool Mode(int buttonX) {
        session.Click(kLeftButton, buttonX, kButtonY);
        return AskFrameRate() >= 0 || Fail("the program stopped answering F3");
    }

    // Two clicks per obstacle: a square on each grid point.
    bool PlaceObstaculos(int count) {
        std::vector<Point> corners;
        for (const Point& p : Grid(count)) {
            corners.push_back({p.x - kObstaculoSide / 2, p.y - kObstaculoSide / 2});
            corners.push_back({p.x + kObstaculoSide / 2, p.y + kObstaculoSide / 2});
        }
        return ClickAll(corners);
    }

    // Several readings of freshly measured rates, after the rate of the current mode has settled.
    std::vector<int> Readings(int count) {
        std::this_thread::sleep_for(kSettle);
        std::vector<int> rates;
        for (int i = 0; i < count; ++i) {
            if (i > 0) std::this_thread::sleep_for(kBetweenReadings);
            const int rate = AskFrameRate();
            if (rate < 0) {
                Fail("the program stopped answering F3");
                return {};
            }
            rates.push_back(rate);
        }
        return rates;
    }

    // A picture that shows the input already sent: taken once the frames that draw it have had
    // their time at the rate the program reports, and two captures in a row agree. Agreeing
    // captures alone can both come before that frame when a frame outlasts the poll.
    bool SaveSteadyPicture(const fs::path& path) {
        const int rate = AskFrameRate();
        if (rate < 0) return Fail("the program stopped answering F3");
        const e2e::Millis frames{kFramesToShowInput * 1000 / std::max(rate, 1)};
        std::this_thread::sleep_for(std::min(frames, kLongestFrameWait));
        e2e::Picture last = session.Capture();
        const bool steady = e2e::PollUntil([&] {
            e2e::Picture next = session.Capture();
            const bool same = next.width > 0 && next.rgb == last.rgb;
            last = std::move(next);
            return same;
        });
        if (!steady || !last.SavePpm(path.string()))
            return Fail("no steady picture for " + path.string());
        return true;
    }

    // A first corner clicked and the pointer moved on: the rectangle follows it, half drawn.
    void OpenRectangle() {
        session.Click(kLeftButton, kOpenCorner.x, kOpenCorner.y);
        session.MoveTo(kPointer.x, kPointer.y);
    }

    bool Fail(const std::string& what) {
        error = what;
        return false;
    }
};

std::string Summary(std::vector<int> rates) {
    if (rates.empty()) return "—";
    std::sort(rates.begin(), rates.end());
    std::ostringstream text;
    text << rates[rates.size() / 2] << " (" << rates.front() << "–" << rates.back() << ")";
    return text.str();
}

struct Row {
    std::vector<int> editing, running;
};

fs::path ShotPath(const Options& options, const char* mode, int agentes) {
    char name[80];
    std::snprintf(name, sizeof name, "%s-%d-agents-%d-obstacles.ppm", mode, agentes,
                  options.obstaculos);
    return fs::path(options.shots) / name;
}

// Agents in the first mode, obstacles in the second, and the editing picture; then, if asked,
// no agent selected any more.
bool FillScene(const Options& options, int agentes, Driver& driver) {
    if (!driver.ClickAll(Grid(agentes)) || !driver.Mode(kObstaculoButtonX) ||
        !driver.PlaceObstaculos(options.obstaculos))
        return false;
    if (!options.shots.empty()) {
        driver.OpenRectangle();
        if (!driver.SaveSteadyPicture(ShotPath(options, "editing", agentes))) return false;
        driver.session.Click(kRightButton, kPointer.x,
                             kPointer.y);  // drops the half-drawn obstacle
    }
    if (options.selected) return true;
    // A box around nothing in run mode selects nobody; the agents barely move meanwhile.
    return driver.Mode(kRunButtonX) && driver.ClickAll({{2, 2}, {4, 4}}) &&
           driver.Mode(kObstaculoButtonX);
}

// Without agents nothing on screen depends on the frame rate once the spinning goal marker is
// hidden, so the running picture can be compared too.
bool SaveRunningPicture(const Options& options, Driver& driver) {
    driver.session.Click(kRightButton, kHiddenGoal.x, kHiddenGoal.y);
    driver.OpenRectangle();
    return driver.SaveSteadyPicture(ShotPath(options, "running", 0));
}

// One fresh program: the scene, then the readings while editing and while running.
bool MeasureScene(const Options& options, int agentes, Row& row) {
    e2e::ProgramWithImages run(options.images);
    if (!run.Started("corvane_framerate")) return false;
    e2e::Session& session = run.session;
    Driver driver{session, {}};
    if (FillScene(options, agentes, driver)) {
        std::fprintf(stderr,
                     "corvane_framerate: %d agents placed; reading the rate while editing\n",
                     agentes);
        row.editing = driver.Readings(options.readings);
    }
    if (!row.editing.empty() && driver.Mode(kRunButtonX)) {
        std::fprintf(stderr, "corvane_framerate: reading the rate while running\n");
        row.running = driver.Readings(options.readings);
    }
    if (!row.running.empty() && agentes == 0 && !options.shots.empty() &&
        !SaveRunningPicture(options, driver))
        row.running.clear();
    session.Key("Escape");
    session.program.WaitForExit();
    if (row.running.empty()) {
        std::fprintf(stderr, "corvane_framerate: %d agents: %s\n", agentes, driver.error.c_str());
        return false;
    }
    return true;
}

// The system's load average over the last minute: other work on the same cores lowers every rate.
std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string oneMinute;
    in >> oneMinute;
    return in ? oneMinute : "unknown";
}

std::vector<int> NumberList(const std::string& text) {
    std::vector<int> numbers;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');) numbers.push_back(std::atoi(item.c_str()));
    return numbers;
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--agents")
            options.agentes = NumberList(value);
        else if (name == "--obstacles")
            options.obstaculos = std::atoi(value.c_str());
        else if (name == "--readings")
            options.readings = std::max(1, std::atoi(value.c_str()));
        else if (name == "--selected" && (value == "yes" || value == "no"))
            options.selected = value == "yes";
        else if (name == "--shots")
            options.shots = value;
        else if (name == "--images")
            options.images = value;
        else if (name == "--grid")
            options.grid = std::max(0, std::atoi(value.c_str()));
        else
            return false;
    }
    return argc % 2 == 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    options.images = e2e::SourceDir() + "/imagens";
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: corvane_framerate [--agents N,N,...] [--obstacles M] [--readings K]"
                     " [--selected yes|no] [--shots FOLDER] [--images FOLDER]\n"
                     "       corvane_framerate --grid N\n");
        return 2;
    }
    if (options.grid >= 0) {
        for (const Point& p : Grid(options.grid)) std::printf("%d %d\n", p.x, p.y);
        return 0;
    }
    if (!options.shots.empty()) fs::create_directories(options.shots);
    std::printf(
        "| Agents | Obstacles | Editing: fps, median (range) | Running: fps, median (range) |\n");
    std::printf("|---|---|---|---|\n");
    std::fflush(stdout);
    const std::string loadBefore = LoadAverage();
    bool ok = true;
    for (const int agentes : options.agentes) {
        Row row;
        ok = MeasureScene(options, agentes, row) && ok;
        std::printf("| %d | %d | %s | %s |\n", agentes, options.obstaculos,
                    Summary(row.editing).c_str(), Summary(row.running).c_str());
        std::fflush(stdout);
    }
    std::printf("\nLoad average (one minute) before and after: %s, %s; %u cores.\n",
                loadBefore.c_str(), LoadAverage().c_str(), std::thread::hardware_concurrency());
    return ok ? 0 : 1;
}
