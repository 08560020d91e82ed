// The page's platform: its canvas, the browser's events through the toolchain's html5 interface,
// and a WebGL context made on the canvas.
#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "app/platform.h"

namespace {

constexpr const char* kCanvas = "#canvas";
constexpr double kLongPressMs = 500;
constexpr double kStillSlop = 12;  // CSS pixels a held finger may drift and still be held still

struct ScenePoint {
    int x, y;  // scene pixels
};

// The finger that began a touch gesture. Lifted, it is a left click where it left; held still for
// a while, or joined by a second finger, a right click where it is.
struct Touch {
    bool active = false;
    long identifier = 0;
    double startX = 0, startY = 0;  // CSS pixels
    long longPressTimer = 0;
    bool done = false;  // its right click is made: nothing more comes of it
};

struct Page {
    WindowCallbacks callbacks{};
    // The scene's window pixels, which every position handed to the callbacks counts in, whatever
    // size the page shows the canvas at.
    int sceneWidth = 0, sceneHeight = 0;
    int bufferWidth = 0, bufferHeight = 0;  // the drawing buffer, device pixels
    double openedMs = 0;
    ScenePoint pointer{0, 0};  // where the pointer was last seen on the canvas
    Touch touch;
    bool contextLost = false;
    bool ended = false;
};

Page page;

// The browser's own keys: the page never tells Corvane of them.
struct TakenKey {
    const char* name;  // as the browser names the key
    bool special;      // for the special-key callback
    int code;
    bool withModifiers;  // taken with Ctrl, Alt or Meta held too
};

// Escape and space with Ctrl, Alt or Meta are the browser's shortcuts.
constexpr TakenKey kTakenKeys[] = {
    {"Escape", false, kKeyEscape, false},
    {" ", false, kKeySpace, false},
    {"F3", true, kSpecialKeyF3, true},
};

EM_JS(void, FocusCanvas, (), { Module['canvas'].focus({preventScroll : true}); });

EM_JS(void, TellPageOfNoWebGL, (), {
    if (Module['noWebGL']) Module['noWebGL']();
});

// The toolchain hands touch points over in whole CSS pixels, and on a small screen a CSS pixel
// spans nearly two scene pixels: the event being handled has the point as the browser gave it.
// NaN when it cannot be read.
EM_JS(double, TouchOffsetOnCanvas, (long identifier, int vertical), {
    var event = window.event;
    if (!event || !event.changedTouches) return NaN;
    for (var i = 0; i < event.changedTouches.length; ++i) {
        var touch = event.changedTouches[i];
        if (touch.identifier != identifier) continue;
        var box = Module['canvas'].getBoundingClientRect();
        return vertical ? touch.clientY - box.top : touch.clientX - box.left;
    }
    return NaN;
});

ScenePoint ScenePointAt(double cssX, double cssY) {
    double width = 0, height = 0;
    emscripten_get_element_css_size(kCanvas, &width, &height);
    if (!(width > 0 && height > 0)) return page.pointer;
    return ScenePoint{static_cast<int>(std::floor(cssX * page.sceneWidth / width)),
                      static_cast<int>(std::floor(cssY * page.sceneHeight / height))};
}

ScenePoint TouchScenePoint(const EmscriptenTouchPoint& t) {
    double x = TouchOffsetOnCanvas(t.identifier, 0);
    double y = TouchOffsetOnCanvas(t.identifier, 1);
    if (std::isnan(x) || std::isnan(y)) {
        x = static_cast<double>(t.targetX);
        y = static_cast<double>(t.targetY);
    }
    return ScenePointAt(x, y);
}

// The drawing buffer follows the canvas's size on the screen in the screen's own pixels, so the
// picture is sharp at any size and pixel ratio; a window resized, a zoom or a move to a screen of
// another ratio changes it.
void FitDrawingBuffer() {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
    const double ratio = emscripten_get_device_pixel_ratio();
    const int width = static_cast<int>(std::lround(cssWidth * ratio));
    const int height = static_cast<int>(std::lround(cssHeight * ratio));
    if (width <= 0 || height <= 0) return;
    if (width == page.bufferWidth && height == page.bufferHeight) return;
    emscripten_set_canvas_element_size(kCanvas, width, height);
    page.bufferWidth = width;
    page.bufferHeight = height;
    page.callbacks.reshape(width, height);
}

EM_BOOL OnAnimationFrame(double, void*) {
    if (page.ended) return EM_FALSE;
    // Paused while the browser holds the context: nothing could be drawn.
    if (page.contextLost) return EM_TRUE;
    FitDrawingBuffer();
    page.callbacks.frame();
    return EM_TRUE;
}

EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* event, void*) {
    const bool modified = event->ctrlKey || event->altKey || event->metaKey;
    for (const TakenKey& key : kTakenKeys) {
        if (std::strcmp(event->key, key.name) != 0 || (modified && !key.withModifiers)) continue;
        if (key.special)
            page.callbacks.specialKey(key.code, page.pointer.x, page.pointer.y);
        else
            page.callbacks.keyboard(static_cast<unsigned char>(key.code), page.pointer.x,
                                    page.pointer.y);
        return EM_TRUE;
    }
    return EM_FALSE;
}

// A press on the canvas gives it the focus, which a cancelled press would otherwise keep away.
EM_BOOL OnMouseButton(int eventType, const EmscriptenMouseEvent* event, void*) {
    const bool down = eventType == EMSCRIPTEN_EVENT_MOUSEDOWN;
    if (down) FocusCanvas();
    page.pointer = ScenePointAt(event->targetX, event->targetY);
    page.callbacks.mouse(event->button, down ? kButtonDown : kButtonUp, page.pointer.x,
                         page.pointer.y);
    return EM_TRUE;
}

EM_BOOL OnMouseMove(int, const EmscriptenMouseEvent* event, void*) {
    const ScenePoint p = ScenePointAt(event->targetX, event->targetY);
    if (p.x == page.pointer.x && p.y == page.pointer.y) return EM_TRUE;
    page.pointer = p;
    if (event->buttons == 0)
        page.callbacks.passiveMotion(p.x, p.y);
    else
        page.callbacks.motion(p.x, p.y);
    return EM_TRUE;
}

// A finger moving aims an open rectangle's free corner before the tap that closes it.
void PointTo(ScenePoint p) {
    page.pointer = p;
    page.callbacks.passiveMotion(p.x, p.y);
}

void Click(int button) {
    page.callbacks.mouse(button, kButtonDown, page.pointer.x, page.pointer.y);
    page.callbacks.mouse(button, kButtonUp, page.pointer.x, page.pointer.y);
}

void RightClickOnce() {
    if (!page.touch.active || page.touch.done) return;
    page.touch.done = true;
    emscripten_clear_timeout(page.touch.longPressTimer);
    Click(kButtonRight);
}

void OnLongPress(void*) {
    if (!page.ended) RightClickOnce();
}

// The changed point of the gesture's finger, or none.
const EmscriptenTouchPoint* GestureFinger(const EmscriptenTouchEvent& event) {
    if (!page.touch.active) return nullptr;
    for (int i = 0; i < event.numTouches; ++i) {
        const EmscriptenTouchPoint& t = event.touches[i];
        if (t.isChanged && t.identifier == page.touch.identifier) return &t;
    }
    return nullptr;
}

// Every touch handler cancels its event, so that the browser makes no mouse events of its own.
EM_BOOL OnTouchStart(int, const EmscriptenTouchEvent* event, void*) {
    FocusCanvas();
    if (page.touch.active) {
        RightClickOnce();
        return EM_TRUE;
    }
    for (int i = 0; i < event->numTouches; ++i) {
        const EmscriptenTouchPoint& t = event->touches[i];
        if (!t.isChanged) continue;
        page.touch = Touch{true,
                           t.identifier,
                           static_cast<double>(t.clientX),
                           static_cast<double>(t.clientY),
                           emscripten_set_timeout(OnLongPress, kLongPressMs, nullptr),
                           false};
        PointTo(TouchScenePoint(t));
        break;
    }
    return EM_TRUE;
}

EM_BOOL OnTouchMove(int, const EmscriptenTouchEvent* event, void*) {
    const EmscriptenTouchPoint* t = GestureFinger(*event);
    if (t == nullptr || page.touch.done) return EM_TRUE;
    if (std::hypot(t->clientX - page.touch.startX, t->clientY - page.touch.startY) > kStillSlop)
        emscripten_clear_timeout(page.touch.longPressTimer);
    PointTo(TouchScenePoint(*t));
    return EM_TRUE;
}

EM_BOOL OnTouchEnd(int eventType, const EmscriptenTouchEvent* event, void*) {
    const EmscriptenTouchPoint* t = GestureFinger(*event);
    if (t == nullptr) return EM_TRUE;
    emscripten_clear_timeout(page.touch.longPressTimer);
    if (eventType == EMSCRIPTEN_EVENT_TOUCHEND && !page.touch.done) {
        PointTo(TouchScenePoint(*t));
        Click(kButtonLeft);
    }
    page.touch.active = false;
    return EM_TRUE;
}

// Cancelled, so that the browser may give the context back: what was drawn with is then made
// again, and Corvane carries on where it was.
EM_BOOL OnContextLost(int, const void*, void*) {
    page.contextLost = true;
    page.callbacks.contextLost();
    return EM_TRUE;
}

EM_BOOL OnContextRestored(int, const void*, void*) {
    page.callbacks.contextRestored();
    page.contextLost = false;
    return EM_TRUE;
}

void ExitRuntime(void* status) {
    emscripten_force_exit(static_cast<int>(reinterpret_cast<intptr_t>(status)));
}

}  // namespace

bool OpenWindow(int*, char**, int, int, int width, int height, const char* title) {
    page.sceneWidth = width;
    page.sceneHeight = height;
    page.openedMs = emscripten_performance_now();
    emscripten_set_window_title(title);
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    // As the desktop's window: no alpha to blend the canvas with the page, no multisampling.
    attributes.alpha = EM_FALSE;
    attributes.antialias = EM_FALSE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
        emscripten_webgl_create_context(kCanvas, &attributes);
    if (context <= 0) {
        TellPageOfNoWebGL();
        return false;
    }
    emscripten_webgl_make_context_current(context);
    return true;
}

void SetWindowCallbacks(const WindowCallbacks& callbacks) {
    page.callbacks = callbacks;
    emscripten_set_keydown_callback(kCanvas, nullptr, EM_FALSE, OnKeyDown);
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_FALSE, OnMouseButton);
    emscripten_set_mouseup_callback(kCanvas, nullptr, EM_FALSE, OnMouseButton);
    emscripten_set_mousemove_callback(kCanvas, nullptr, EM_FALSE, OnMouseMove);
    emscripten_set_touchstart_callback(kCanvas, nullptr, EM_FALSE, OnTouchStart);
    emscripten_set_touchmove_callback(kCanvas, nullptr, EM_FALSE, OnTouchMove);
    emscripten_set_touchend_callback(kCanvas, nullptr, EM_FALSE, OnTouchEnd);
    emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_FALSE, OnTouchEnd);
    emscripten_set_webglcontextlost_callback(kCanvas, nullptr, EM_FALSE, OnContextLost);
    emscripten_set_webglcontextrestored_callback(kCanvas, nullptr, EM_FALSE, OnContextRestored);
}

// Hands control back to the browser, with the program kept alive for its callbacks.
void RunEventLoop() {
    emscripten_request_animation_frame_loop(OnAnimationFrame, nullptr);
    emscripten_exit_with_live_runtime();
}

int ElapsedMilliseconds() { return static_cast<int>(emscripten_performance_now() - page.openedMs); }

// The browser shows the frame once the animation frame's callback returns.
void ShowFrame() {}

// A page has no window to size: the canvas takes the size the page gives it.
void RequestWindowSize(int, int) {}

// Like the desktop's window that closes, the canvas is left empty. The runtime ends once this
// event is handled, so that the page hears of it.
void EndProgram(int status) {
    page.ended = true;
    emscripten_html5_remove_all_event_listeners();
    if (!page.contextLost) page.callbacks.ending();
    emscripten_set_timeout(ExitRuntime, 0, reinterpret_cast<void*>(static_cast<intptr_t>(status)));
}

// For the page's own controls: space and F3, as the keys deliver them.
extern "C" EMSCRIPTEN_KEEPALIVE void CorvaneClearScene() {
    if (page.ended || page.callbacks.keyboard == nullptr) return;
    page.callbacks.keyboard(kKeySpace, page.pointer.x, page.pointer.y);
}

extern "C" EMSCRIPTEN_KEEPALIVE void CorvaneReportPointer() {
    if (page.ended || page.callbacks.specialKey == nullptr) return;
    page.callbacks.specialKey(kSpecialKeyF3, page.pointer.x, page.pointer.y);
}
