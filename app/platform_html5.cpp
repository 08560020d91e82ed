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
    // The scene's size in scene pixels, which every position handed to the callbacks counts in,
    // whatever size the page shows the canvas at.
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

// The toolchain hands mouse and touch positions over in whole CSS pixels, and on a small screen a
// CSS pixel spans nearly two scene pixels. The browser has them exact: a touch's in the touch
// event being handled; the mouse's in the pointer event it sends just before each mouse event,
// whose own are whole (Chromium cuts them, Firefox rounds them). The canvas keeps the mouse's last
// pointer event (or a pen's, which makes mouse events too; a touch makes none, its events being
// cancelled) for the mouse event that follows, which takes it only if it lies within the CSS pixel
// of its own.
EM_JS(void, WatchExactMouse, (), {
    var mouse = {point : null, types : [ 'pointerdown', 'pointermove', 'pointerup' ]};
    mouse.record = function(event) {
        if (event.pointerType != 'touch') mouse.point = event;
    };
    mouse.types.forEach(
        function(type) { Module['canvas'].addEventListener(type, mouse.record, true); });
    Module['corvaneMouse'] = mouse;
});

EM_JS(void, StopWatchingExactMouse, (), {
    var mouse = Module['corvaneMouse'];
    if (!mouse) return;
    mouse.types.forEach(
        function(type) { Module['canvas'].removeEventListener(type, mouse.record, true); });
});

// Where the browser has the pointer of the event being handled, the touch `identifier`'s or the
// mouse's, in CSS pixels from the canvas's top-left corner; false when it has none to give.
EM_JS(bool, ExactPointOnCanvas, (bool touch, long identifier, double* x, double* y), {
    var event = window.event;
    if (!event) return false;
    var point = null;
    if (touch) {
        for (var i = 0; event.changedTouches && i < event.changedTouches.length; ++i) {
            if (event.changedTouches[i].identifier == identifier) point = event.changedTouches[i];
        }
    } else {
        point = Module['corvaneMouse'].point;
        Module['corvaneMouse'].point = null;
        if (point && !(Math.abs(point.clientX - event.clientX) < 1 &&
                       Math.abs(point.clientY - event.clientY) < 1))
            point = null;
    }
    if (!point) return false;
    var box = Module['canvas'].getBoundingClientRect();
    HEAPF64[x >> 3] = point.clientX - box.left;
    HEAPF64[y >> 3] = point.clientY - box.top;
    return true;
});

ScenePoint ScenePointAt(double cssX, double cssY) {
    double width = 0, height = 0;
    emscripten_get_element_css_size(kCanvas, &width, &height);
    if (!(width > 0 && height > 0)) return page.pointer;
    return ScenePoint{static_cast<int>(std::floor(cssX * page.sceneWidth / width)),
                      static_cast<int>(std::floor(cssY * page.sceneHeight / height))};
}

// The pointer's scene point, from its exact position if the browser gives it, else from the
// toolchain's whole CSS pixels `targetX` and `targetY`.
ScenePoint PointerScenePoint(bool touch, long identifier, long targetX, long targetY) {
    double x = static_cast<double>(targetX), y = static_cast<double>(targetY);
    ExactPointOnCanvas(touch, identifier, &x, &y);
    return ScenePointAt(x, y);
}

ScenePoint TouchScenePoint(const EmscriptenTouchPoint& t) {
    return PointerScenePoint(true, t.identifier, t.targetX, t.targetY);
}

ScenePoint MouseScenePoint(const EmscriptenMouseEvent& event) {
    return PointerScenePoint(false, 0, event.targetX, event.targetY);
}

// The browser's numbers for the buttons Corvane has codes for: MouseEvent.button and the bit of
// MouseEvent.buttons that is set while it is held.
struct BrowserButton {
    unsigned short number;
    unsigned short heldBit;
    int code;
};

constexpr BrowserButton kBrowserButtons[] = {
    {0, 1, kButtonLeft},
    {1, 4, kButtonMiddle},
    {2, 2, kButtonRight},
};

const BrowserButton* ButtonNumbered(unsigned short number) {
    for (const BrowserButton& button : kBrowserButtons)
        if (button.number == number) return &button;
    return nullptr;
}

bool AnyButtonHeld(unsigned short buttons) {
    for (const BrowserButton& button : kBrowserButtons)
        if ((buttons & button.heldBit) != 0) return true;
    return false;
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

// A press on the canvas gives it the focus, which a cancelled press would otherwise keep away. The
// browser's back and forward buttons are cancelled too, and move the pointer, but press nothing.
EM_BOOL OnMouseButton(int eventType, const EmscriptenMouseEvent* event, void*) {
    const bool down = eventType == EMSCRIPTEN_EVENT_MOUSEDOWN;
    if (down) FocusCanvas();
    page.pointer = MouseScenePoint(*event);
    const BrowserButton* button = ButtonNumbered(event->button);
    if (button != nullptr)
        page.callbacks.mouse(button->code, down ? kButtonDown : kButtonUp, page.pointer.x,
                             page.pointer.y);
    return EM_TRUE;
}

EM_BOOL OnMouseMove(int, const EmscriptenMouseEvent* event, void*) {
    const ScenePoint p = MouseScenePoint(*event);
    if (p.x == page.pointer.x && p.y == page.pointer.y) return EM_TRUE;
    page.pointer = p;
    if (AnyButtonHeld(event->buttons))
        page.callbacks.motion(p.x, p.y);
    else
        page.callbacks.passiveMotion(p.x, p.y);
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
    // Nothing is drawn with a depth test (gfx/draw.h: later drawing covers earlier), so no depth
    // buffer; the desktop's window has one it clears and never tests against.
    attributes.depth = EM_FALSE;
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
    WatchExactMouse();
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
    StopWatchingExactMouse();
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
