// The toolkit's input and the program's end, as the program needs them in the browser.
mergeInto(LibraryManager.library, {
  // The toolkit's input handlers call the program straight from the browser's event listeners,
  // so an exit() there (Escape) would escape as an uncaught exception. Wrapped here as the
  // toolkit's timers already are: the program's end is caught, and nothing is called after it.
  // The page can end the program the same way, when the browser takes its drawing context away.
  // Keys reach the program only when it takes them (see CorvaneTakesKey); a press on the canvas
  // gives it the focus, which the toolkit's cancelled press would otherwise keep away.
  CorvaneGuardInput__deps: ['$GLUT', '$callUserCallback', 'exit', '$CorvaneTakesKey'],
  CorvaneGuardInput: function() {
    ['onKeydown', 'onKeyup', 'onMousemove', 'onMouseButtonDown', 'onMouseButtonUp', 'onMouseWheel']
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
  // The C library's exit(), replaced: it ends the program for good, as on the desktop. The
  // toolkit's pending timers would otherwise keep the runtime alive, and the page would never
  // hear of the end (Module.onExit).
  exit: function(status) {
    noExitRuntime = false;
    runtimeKeepaliveCounter = 0;
    exit(status);
  },
  // The pointer as the page last saw it, in canvas pixels.
  CorvanePointerX__deps: ['$Browser'],
  CorvanePointerX: function() { return Browser.mouseX; },
  CorvanePointerY__deps: ['$Browser'],
  CorvanePointerY: function() { return Browser.mouseY; },
});
