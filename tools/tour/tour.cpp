// The tour: plays a script of clicks and pauses (tools/tour/tour.txt) into the real program under a
// private X server, and records it as screenshots and an animated GIF.
//
//   corvane_tour SCRIPT OUTPUT-FOLDER [IMAGES-FOLDER]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/harness/harness.h"

namespace fs = std::filesystem;

using namespace e2e::input;

namespace {

// Frames are taken only once this long has passed since the last one, both after a played line and
// during pauses, so a frame may come late but never early.
constexpr e2e::Millis kFrameInterval{200};  // at most five frames a second
// The geometry passed to -resize, side by side, fits each frame within a 480-pixel square and
// keeps its proportions.
constexpr int kGifSide = 480;               // pixels; the GIF is scaled down to stay small

// Holds the session by reference. firstFrame and lastFrame drive both the pacing checks in Wait
// and Play and the delay worked out by GifDelay.
struct Recorder {
    e2e::Session& session;
    fs::path framesDir;
    int frames = 0;
    e2e::Clock::time_point firstFrame{};
    e2e::Clock::time_point lastFrame{};

    void Frame() {
        const e2e::Picture p = session.Capture();
        // An empty capture is dropped without a file or a count, and lastFrame stays put, so the
        // next pacing check tries again at once.
        if (p.width == 0) return;
        char name[32];
        // Five-digit, zero-padded names keep the *.ppm pattern given to convert in capture order.
        std::snprintf(name, sizeof name, "%05d.ppm", frames++);
        p.SavePpm((framesDir / name).string());
        lastFrame = e2e::Clock::now();
        if (frames == 1) firstFrame = lastFrame;
    }

    // Hundredths of a second per GIF frame, so that the GIF plays in real time: a capture may
    // take longer than the interval asked for.
    int GifDelay() const {
        const auto recorded =
            std::chrono::duration_cast<e2e::Millis>(lastFrame - firstFrame).count();
        // For example, 51 frames over 12000 ms give 12000 / 50 / 10 = 24 hundredths per frame.
        // With fewer than two frames there is no span to measure, so it uses 20, which is the 200
        // ms interval.
        return frames > 1 ? static_cast<int>(recorded / (frames - 1) / 10) : 20;
    }

    // Keeps recording at the GIF's pace for the whole pause.
    void Wait(e2e::Millis pause) {
        const auto until = e2e::Clock::now() + pause;
        while (e2e::Clock::now() < until) {
            if (e2e::Clock::now() - lastFrame >= kFrameInterval) Frame();
            // Sleeps until the next frame is due or until the pause ends, whichever comes first.
            // The time left is the timeout, so the loop stops with the pause.
            e2e::PollUntil([&] { return e2e::Clock::now() - lastFrame >= kFrameInterval; },
                           std::chrono::duration_cast<e2e::Millis>(until - e2e::Clock::now()));
        }
    }
};

bool Convert(const std::vector<std::string>& args, const std::string& display) {
    std::vector<std::string> argv{"convert"};
    argv.insert(argv.end(), args.begin(), args.end());
    // Runs convert against the private display and succeeds only on exit status 0.
    return e2e::RunCommand(argv, display).status == 0;
}

// One line of the script; false when it cannot be understood.
bool Play(const std::string& line, e2e::Session& session, Recorder& recorder, const fs::path& out,
          std::vector<std::string>& shots) {
    std::istringstream words(line);
    std::string verb, arg;
    words >> verb;
    // Blank lines and lines starting with # succeed without taking a frame.
    if (verb.empty() || verb[0] == '#') return true;
    int x = 0, y = 0;
    if (verb == "mode") {
        words >> arg;
        const int button = arg == "agents"      ? kAgenteButtonX
                           : arg == "obstacles" ? kObstaculoButtonX
                           : arg == "run"       ? kRunButtonX
                                                : -1;
        // An unknown mode name fails the line.
        if (button < 0) return false;
        session.Click(kLeftButton, button, kButtonY);
    } else if ((verb == "click" || verb == "right") && (words >> x >> y)) {
        session.Click(verb == "click" ? kLeftButton : kRightButton, x, y);
    } else if (verb == "wait" && (words >> x)) {
        recorder.Wait(e2e::Millis{x});
        // Returns here because Wait has already recorded through the pause.
        return true;
    } else if (verb == "shot" && (words >> arg)) {
        const fs::path png = out / (arg + ".png");
        const fs::path ppm = out / (arg + ".ppm");
        // The PPM is removed even when conversion fails, and the PNG path is listed either way. A
        // shot takes no GIF frame.
        if (!session.Capture().SavePpm(ppm.string())) return false;
        const bool ok = Convert({ppm.string(), png.string()}, session.x.display);
        fs::remove(ppm);
        shots.push_back(png.string());
        return ok;
    } else {
        return false;
    }
    // After a mode change or a click, a frame is taken only if one is due.
    if (e2e::Clock::now() - recorder.lastFrame >= kFrameInterval) recorder.Frame();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: corvane_tour SCRIPT OUTPUT-FOLDER [IMAGES-FOLDER]\n");
        return 2;
    }
    std::ifstream script(argv[1]);
    if (!script) {
        std::fprintf(stderr, "corvane_tour: cannot read %s\n", argv[1]);
        return 2;
    }
    const fs::path out = fs::absolute(argv[2]);
    const std::string images = argc > 3 ? argv[3] : e2e::SourceDir() + "/imagens";
    fs::create_directories(out);

    e2e::ProgramWithImages run(images);
    if (!run.Started("corvane_tour")) return 1;
    e2e::Session& session = run.session;
    Recorder recorder{session, fs::path(run.dir.path) / "frames"};
    fs::create_directories(recorder.framesDir);
    // This first frame sets firstFrame, the start that GifDelay measures from.
    recorder.Frame();

    std::vector<std::string> shots;
    std::string line;
    for (int number = 1; std::getline(script, line); ++number) {
        if (!Play(line, session, recorder, out, shots)) {
            std::fprintf(stderr, "corvane_tour: %s:%d: cannot play \"%s\"\n", argv[1], number,
                         line.c_str());
            return 1;
        }
    }
    // Captures the final state before Escape ends the program.
    recorder.Frame();
    session.Key("Escape");
    // The exit status is checked only after the GIF is made and the paths are printed, so an
    // unclean exit still leaves the output behind.
    const std::optional<int> status = session.program.WaitForExit();

    const std::string gif = (out / "tour.gif").string();
    const std::string side = std::to_string(kGifSide);
    if (!Convert({"-delay", std::to_string(recorder.GifDelay()), "-loop", "0",
                  (recorder.framesDir / "*.ppm").string(), "-resize", side + "x" + side, "-layers",
                  "Optimize", gif},
                 session.x.display)) {
        std::fprintf(stderr, "corvane_tour: could not make the GIF\n");
        return 1;
    }
    for (const std::string& shot : shots) std::printf("%s\n", shot.c_str());
    std::printf("%s (%d frames)\n", gif.c_str(), recorder.frames);
    // A status that never arrived also counts as an unclean exit.
    if (status != std::optional<int>(0)) {
        std::fprintf(stderr, "corvane_tour: the program did not end cleanly on Escape\n");
        return 1;
    }
    return 0;
}
