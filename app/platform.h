// What the application asks of the machine it runs on: a window with a GL context, its input,
// its frame loop and its clock. The desktop's is freeglut (app/platform_desktop.cpp); the page's
// is the browser's own events and WebGL (web/platform_html5.cpp). CMake links one of the two.
#pragma once

// The codes the callbacks are given for the keys and buttons Corvane answers: the desktop
// toolkit's own, which its file checks against its headers.
constexpr unsigned char kKeyEscape = 27;
constexpr unsigned char kKeySpace = 32;
constexpr int kSpecialKeyF3 = 3;
constexpr int kButtonLeft = 0;
constexpr int kButtonMiddle = 1;
constexpr int kButtonRight = 2;
constexpr int kButtonDown = 0;
constexpr int kButtonUp = 1;

// Positions are window pixels, origin top left; they may lie outside the window.
struct WindowCallbacks {
    void (*frame)();  // draws and shows one frame
    void (*reshape)(int width, int height);
    void (*keyboard)(unsigned char key, int px, int py);
    void (*specialKey)(int key, int px, int py);
    void (*mouse)(int button, int state, int px, int py);
    void (*motion)(int px, int py);         // with a button held
    void (*passiveMotion)(int px, int py);  // with every button up
    // Where the window outlives the program (the page): its GL context was taken away, and no
    // frame is drawn until it is given back; then it was given back. Never called on the desktop.
    void (*contextLost)();
    void (*contextRestored)();
    // Where the window outlives the program (the page), once, as EndProgram ends it: the window
    // should be left as a closed one would be. Never called on the desktop.
    void (*ending)();
};

// Opens the window at (left, top) on the screen, `width` by `height` pixels, with a GL context
// current; the command line is the toolkit's. False when no GL context can be had (a browser
// without WebGL): the user has been told, and nothing can be drawn.
bool OpenWindow(int* argc, char** argv, int left, int top, int width, int height,
                const char* title);
void SetWindowCallbacks(const WindowCallbacks& callbacks);
// Runs the callbacks for as long as the program runs: `frame` over and over, back to back on the
// desktop and once per frame the browser shows in the page. The desktop's loop never returns;
// the page's hands control back to the browser.
void RunEventLoop();

// Milliseconds since the window opened.
int ElapsedMilliseconds();
// Shows the frame drawn since the last one.
void ShowFrame();
// Asks for the window to take this size; a reshape follows if it does.
void RequestWindowSize(int width, int height);
// Ends the program with this exit status: nothing is drawn or called back after it.
void EndProgram(int status);
