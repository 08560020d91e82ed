// What the application asks of the machine it runs on: a window with a GL context, its input,
// its frame loop and its clock. The desktop's is freeglut (app/platform_desktop.cpp); the page's
// is the browser's own events and WebGL (app/platform_html5.cpp). CMake links one of the two.
#pragma once

// Corvane's own codes for the keys and buttons it answers, as the callbacks are given them. Each
// half maps its toolkit's onto these: the desktop's checks at compile time that freeglut uses the
// same numbers, the page's translates the browser's. Corvane answers no other button: the desktop
// passes freeglut's others on as they come (the wheel as 3 and 4), the page none of the browser's
// (its back and forward).
constexpr unsigned char kKeyEscape = 27;  // as in ASCII
constexpr unsigned char kKeySpace = 32;   // as in ASCII
constexpr int kSpecialKeyF3 = 3;
constexpr int kButtonLeft = 0;
constexpr int kButtonMiddle = 1;
constexpr int kButtonRight = 2;
constexpr int kButtonDown = 0;  // a button's state
constexpr int kButtonUp = 1;

// Units. Every position handed to the callbacks is in scene pixels: those of the scene of
// OpenWindow's width by height (640 by 640), origin at its top left, x rightward and y downward,
// possibly outside it. On the desktop they are the window's pixels; in the page, the canvas's CSS
// position scaled to the scene, whatever size the page shows the canvas at. Every size handed to
// `reshape` is the drawing surface's, in device pixels: the window's on the desktop, the canvas's
// drawing buffer in the page.
struct WindowCallbacks {
    void (*frame)();                         // draws and shows one frame
    void (*reshape)(int width, int height);  // device pixels
    void (*keyboard)(unsigned char key, int px, int py);
    void (*specialKey)(int key, int px, int py);
    void (*mouse)(int button, int state, int px, int py);
    void (*motion)(int px, int py);         // with the left, middle or right button held
    void (*passiveMotion)(int px, int py);  // with none of them held
    // Where the window outlives the program (the page): its GL context was taken away, and no
    // frame is drawn until it is given back; then it was given back. Never called on the desktop.
    void (*contextLost)();
    void (*contextRestored)();
    // Where the window outlives the program (the page), once, as EndProgram ends it: the window
    // should be left as a closed one would be. Never called on the desktop.
    void (*ending)();
};

// Opens the window at (left, top) on the screen, `width` by `height` device pixels, with a GL
// context current; the command line is the toolkit's. The scene is as many scene pixels: the page,
// which cannot size its canvas, scales positions to them, and its drawing buffer follows the
// canvas as the page shows it (`reshape` tells of it). False when no GL context can be had (a
// browser without WebGL): the user has been told, and nothing can be drawn.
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
// Asks for the window to take this size, in device pixels; a reshape follows if it does.
void RequestWindowSize(int width, int height);
// Ends the program with this exit status: nothing is drawn or called back after it.
void EndProgram(int status);
