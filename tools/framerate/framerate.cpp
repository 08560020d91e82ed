// Measures the frame rate of the real program under a private X server: fills it with agents and
// obstacles through real clicks, then reads the rate that F3 prints while editing and while
// running. Prints a Markdown table, one row per scene.
//
//   corvane_framerate [--agents 0,1000,2000,4000] [--obstacles 20] [--readings 5]
//                     [--shots FOLDER] [--images FOLDER]
//
// With --shots, it also saves the window of each scene while editing (its picture depends only on
// the clicks, not on the frame rate), so that two builds of the program can be compared pixel for
// pixel; CORVANE_EXE names the program to start.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/harness.h"

namespace fs = std::filesystem;

using namespace e2e::input;

namespace {

// The part of the window that places things: clear of the edges and above the toolbar band.
constexpr int kFieldLeft = 12;     // pixels across
constexpr int kFieldRight = 628;   // pixels across
constexpr int kFieldTop = 12;      // pixels down
constexpr int kFieldBottom = 564;  // pixels down; the toolbar band starts at 580
constexpr int kObstaculoSide = 24;  // pixels
constexpr int kClicksPerBatch = 200;  // one xdotool run each, then an F3 round trip
// The program measures its rate once a second: after a mode change, the first measurement may
// still count frames of the old mode, the second one cannot.
constexpr e2e::Millis kSettle{2300};
constexpr e2e::Millis kBetweenReadings{1100};

struct Options {
    std::vector<int> agentes{0, 1000, 2000, 4000};
    int obstaculos = 20;
    int readings = 5;
    std::string shots;   // folder for the editing pictures; none when empty
    std::string images;  // folder of the images the program reads
};

struct Point {
    int x, y;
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

// Fields of F3's answers so far: the "FPS: n" lines, in order.
std::vector<int> FrameRatesPrinted(const std::string& output) {
    std::vector<int> rates;
    for (size_t at = output.find("FPS: "); at != std::string::npos; at = output.find("FPS: ", at + 1))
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
                argv.insert(argv.end(), {"mousemove", "--window", session.window, std::to_string(points[i].x),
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

// One fresh program: agents, then obstacles, then the readings while editing and while running.
bool MeasureScene(const Options& options, int agentes, Row& row) {
    e2e::TempDir dir;
    e2e::CopyImages(options.images, dir.path);
    e2e::Session session(e2e::ProgramPath(), dir.path);
    if (!session.WaitForWindow()) {
        std::fprintf(stderr, "corvane_framerate: the program's window never appeared\n%s",
                     session.program.ErrorOutput().c_str());
        return false;
    }
    Driver driver{session, {}};
    const bool filled = driver.ClickAll(Grid(agentes)) && driver.Mode(kObstaculoButtonX) &&
                        driver.PlaceObstaculos(options.obstaculos);
    if (filled && !options.shots.empty()) {
        char name[64];
        std::snprintf(name, sizeof name, "editing-%d-agents-%d-obstacles.ppm", agentes, options.obstaculos);
        session.Capture().SavePpm((fs::path(options.shots) / name).string());
    }
    if (filled) row.editing = driver.Readings(options.readings);
    if (!row.editing.empty() && driver.Mode(kRunButtonX)) row.running = driver.Readings(options.readings);
    session.Key("Escape");
    session.program.WaitForExit();
    if (row.running.empty()) {
        std::fprintf(stderr, "corvane_framerate: %d agents: %s\n", agentes, driver.error.c_str());
        return false;
    }
    return true;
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
        if (name == "--agents") options.agentes = NumberList(value);
        else if (name == "--obstacles") options.obstaculos = std::atoi(value.c_str());
        else if (name == "--readings") options.readings = std::max(1, std::atoi(value.c_str()));
        else if (name == "--shots") options.shots = value;
        else if (name == "--images") options.images = value;
        else return false;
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
                     " [--shots FOLDER] [--images FOLDER]\n");
        return 2;
    }
    if (!options.shots.empty()) fs::create_directories(options.shots);
    std::printf("| Agents | Obstacles | Editing: fps, median (range) | Running: fps, median (range) |\n");
    std::printf("|---|---|---|---|\n");
    std::fflush(stdout);
    bool ok = true;
    for (const int agentes : options.agentes) {
        Row row;
        ok = MeasureScene(options, agentes, row) && ok;
        std::printf("| %d | %d | %s | %s |\n", agentes, options.obstaculos, Summary(row.editing).c_str(),
                    Summary(row.running).c_str());
        std::fflush(stdout);
    }
    return ok ? 0 : 1;
}
