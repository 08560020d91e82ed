// The toolkit's input and the program's end, as the program needs them in the browser.
mergeInto(LibraryManager.library, {
  // Before main, so before glutInit hands the toolkit's input handlers to the browser.
  //  - They call the program straight from the browser's event listeners, so an exit() there
  //    (Escape) would escape as an uncaught exception. Wrapped here as the toolkit's timers
  //    already are: the program's end is caught, and nothing is called after it. The page can
  //    end the program the same way, when the browser takes its drawing context away.
  //  - Keys reach the program only when it takes them (CorvaneTakesKey); a press on the canvas
  //    gives it the focus, which the toolkit's cancelled press would otherwise keep away.
  //  - Pointer positions are scene pixels whatever size the canvas is shown at (CorvaneScenePoint).
  //  - The wheel means nothing to Corvane, and the toolkit's touch handling cancels in listeners
  //    the browser keeps passive: both are left to the browser, and touch comes through
  //    CorvaneListenForTouch instead.
  CorvaneGuardInput__deps: ['$GLUT', '$Browser', '$callUserCallback', 'exit', '$CorvaneTakesKey',
    '$CorvaneScenePoint', '$CorvaneListenForTouch'],
  CorvaneGuardInput: function() {
    ['onKeydown', 'onKeyup', 'onMousemove', 'onMouseButtonDown', 'onMouseButtonUp']
      .forEach(function(name) {
        var handler = GLUT[name];
        GLUT[name] = function(event) {
          callUserCallback(function() { handler(event); });
        };
      });
    ['onKeydown', 'onKeyup'].forEach(function(name) {
      var handler = GLUT[name];
      GLUT[name] = function(event) {
        if (CorvaneTakesKey(event)) handler(event);
      };
    });
    var pressed = GLUT.onMouseButtonDown;
    GLUT.onMouseButtonDown = function(event) {
      if (event.target === Module['canvas']) Module['canvas'].focus({ preventScroll: true });
      pressed(event);
    };
    GLUT.onMouseWheel = function() {};
    GLUT.touchHandler = function() {};
    Browser.calculateMouseEvent = function(event) {
      var p = CorvaneScenePoint(event);
      Browser.mouseMovementX = p.x - Browser.mouseX;
      Browser.mouseMovementY = p.y - Browser.mouseY;
      Browser.mouseX = p.x;
      Browser.mouseY = p.y;
    };
    CorvaneListenForTouch();
    Module['endProgram'] = function() {
      callUserCallback(function() { _exit(0); });
    };
  },
  // Corvane needs Escape, space and F3, and only while its canvas has the focus: every other key,
  // and these elsewhere on the page, do what the browser does with them (F5 reloads, Tab leaves
  // the canvas, the arrows and Page Down scroll).
  $CorvaneTakesKey: function(event) {
    return event.target === Module['canvas'] && (event.key === 'Escape' || event.key === ' ' || event.key === 'F3');
  },
  // The scene pixel under an event's point: the canvas may be shown at any size, its scene is the
  // program's window size (glutInitWindowSize) in both directions.
  $CorvaneScenePoint__deps: ['$GLUT'],
  $CorvaneScenePoint: function(event) {
    var box = Module['canvas'].getBoundingClientRect();
    return {
      x: Math.floor((event.clientX - box.left) * GLUT.initWindowWidth / box.width),
      y: Math.floor((event.clientY - box.top) * GLUT.initWindowHeight / box.height),
    };
  },
  // A finger on the canvas: lifted, it is a left click where it left; held still for a while, or
  // joined by a second finger, a right click where it is. While it moves the pointer follows it,
  // so an open rectangle's free corner can be aimed before the tap that closes it.
  $CorvaneListenForTouch__deps: ['$GLUT', '$Browser', '$callUserCallback', '$CorvaneScenePoint'],
  $CorvaneListenForTouch: function() {
    var kLongPressMs = 500;
    var kStillSlop = 12;  // CSS pixels a held finger may drift and still be held still
    var kLeftButton = 0;
    var kRightButton = 2;
    var canvas = Module['canvas'];
    var touch = null;  // the finger that began the gesture: { id, startX, startY, timer, done }

    function PointTo(p) {
      Browser.mouseX = p.x;
      Browser.mouseY = p.y;
      callUserCallback(function() {
        if (GLUT.passiveMotionFunc) {{{ makeDynCall('vii', 'GLUT.passiveMotionFunc') }}}(p.x, p.y);
      });
    }
    function Click(button) {
      callUserCallback(function() {
        if (!GLUT.mouseFunc) return;
        {{{ makeDynCall('viiii', 'GLUT.mouseFunc') }}}(button, 0 /* down */, Browser.mouseX, Browser.mouseY);
        {{{ makeDynCall('viiii', 'GLUT.mouseFunc') }}}(button, 1 /* up */, Browser.mouseX, Browser.mouseY);
      });
    }
    function RightClickOnce() {
      if (touch === null || touch.done) return;
      touch.done = true;
      clearTimeout(touch.timer);
      Click(kRightButton);
    }
    function IsTouch(event) { return event.pointerType === 'touch'; }

    // Cancelling the press keeps the browser from sending mouse events of its own for this touch.
    canvas.addEventListener('pointerdown', function(event) {
      if (!IsTouch(event)) return;
      event.preventDefault();
      canvas.focus({ preventScroll: true });
      if (touch !== null) {
        RightClickOnce();
        return;
      }
      touch = { id: event.pointerId, startX: event.clientX, startY: event.clientY, done: false,
        timer: setTimeout(RightClickOnce, kLongPressMs) };
      PointTo(CorvaneScenePoint(event));
    });
    canvas.addEventListener('pointermove', function(event) {
      if (!IsTouch(event) || touch === null || event.pointerId !== touch.id || touch.done) return;
      if (Math.hypot(event.clientX - touch.startX, event.clientY - touch.startY) > kStillSlop) {
        clearTimeout(touch.timer);
      }
      PointTo(CorvaneScenePoint(event));
    });
    canvas.addEventListener('pointerup', function(event) {
      if (!IsTouch(event) || touch === null || event.pointerId !== touch.id) return;
      clearTimeout(touch.timer);
      if (!touch.done) {
        PointTo(CorvaneScenePoint(event));
        Click(kLeftButton);
      }
      touch = null;
    });
    canvas.addEventListener('pointercancel', function(event) {
      if (touch === null || event.pointerId !== touch.id) return;
      clearTimeout(touch.timer);
      touch = null;
    });
  },
  // The C library's exit(), replaced: it ends the program for good, as on the desktop. The
  // toolkit's pending timers would otherwise keep the runtime alive, and the page would never
  // hear of the end (Module.onExit).
  exit: function(status) {
    noExitRuntime = false;
    runtimeKeepaliveCounter = 0;
    exit(status);
  },
  // The pointer as the page last saw it, in scene pixels.
  CorvanePointerX__deps: ['$Browser'],
  CorvanePointerX: function() { return Browser.mouseX; },
  CorvanePointerY__deps: ['$Browser'],
  CorvanePointerY: function() { return Browser.mouseY; },
});
