// Preloaded into the program under test: creates the file named by CORVANE_FRAME_MARKER at the
// first buffer swap, then swaps as usual. A test that finds no such file once the program has
// ended knows that no frame was ever shown. With CORVANE_FRAME_HOLD_MS, every frame then stays
// on screen that long, so that a test can read back one particular frame.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

using SwapBuffers = void (*)(void* display, unsigned long drawable);

bool frameShown = false;

void MarkFirstFrame() {
    if (frameShown) return;
    frameShown = true;
    const char* path = std::getenv("CORVANE_FRAME_MARKER");
    if (path == nullptr) return;
    if (std::FILE* marker = std::fopen(path, "wb")) std::fclose(marker);
}

}  // namespace

// The GLX entry the windowing toolkit calls to show a finished frame.
extern "C" void glXSwapBuffers(void* display, unsigned long drawable) {
    static const auto real = reinterpret_cast<SwapBuffers>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    static const char* hold = std::getenv("CORVANE_FRAME_HOLD_MS");
    MarkFirstFrame();
    if (real != nullptr) real(display, drawable);
    if (hold != nullptr) usleep(static_cast<useconds_t>(std::atoi(hold)) * 1000);
}
