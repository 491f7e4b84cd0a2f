// The page's one way into the program: window.gurdo. The page's layers
// (keys, touch, pads, joining) and its tests call the program only through
// it, and the program's calls into the page (Module.gurdoPage) go to the
// handlers those layers give it here.
'use strict';

(function () {
  const handlers = {};  // the page's side of each of the program's calls
  const texts = {};     // the texts the program asks the page for, by name
  const paintListeners = [];
  const endListeners = [];
  let runtimeReady = false;
  let exitCode = null;

  // --- the program's sleep: until a time, or until a key comes ---

  let wakeProgram = null;
  let wakeTimer = 0;

  function sleepUntil(wakeMs) {
    return new Promise(function (resolve) {
      wakeProgram = function () {
        clearTimeout(wakeTimer);
        wakeProgram = null;
        resolve();
      };
      // Rounded up: a timer that fires before the tick edge only wakes the
      // program to find the same tick and sleep again.
      wakeTimer = setTimeout(wakeProgram, Math.max(0, Math.ceil(wakeMs - performance.now())));
    });
  }

  function wake() {
    if (wakeProgram !== null) wakeProgram();
  }

  // --- the program's calls into the page ---

  function handler(name) {
    return function () {
      if (handlers[name]) return handlers[name].apply(null, arguments);
      return undefined;
    };
  }

  window.Module = {
    gurdoPage: {
      paint: function (rgba, x, y, width, height) {
        handlers.paint(rgba, x, y, width, height);
        for (const listener of paintListeners) listener();
      },
      showText: handler('showText'),
      speaker: handler('speaker'),      // (time ms, kind 0 tone / 1 gate, hertz, open)
      stdout: handler('stdout'),
      storeSettings: handler('storeSettings'),
      room: handler('room'),
      storeSeat: handler('storeSeat'),
      startAgain: handler('startAgain'),
      sleepUntil: sleepUntil,
      wake: wake,
      text: function (which) { return texts[which] ? texts[which]() : null; },
      programEnded: function (code) {
        exitCode = code;
        wake();
        for (const listener of endListeners) listener(code);
      },
    },
    onRuntimeInitialized: function () { runtimeReady = true; },
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
  };

  // --- the page's calls into the program ---

  function ready() { return runtimeReady && exitCode === null; }

  // A text in the program's heap, for the caller to free. The exported
  // functions are called directly, not through ccall: while the program
  // sleeps, ccall would wait for the program itself to finish.
  function withText(text, use) {
    const bytes = new TextEncoder().encode(text);
    const pointer = Module._malloc(bytes.length + 1);
    Module.HEAPU8.set(bytes, pointer);
    Module.HEAPU8[pointer + bytes.length] = 0;
    try {
      return use(pointer);
    } finally {
      Module._free(pointer);
    }
  }

  // A text the program hands back, or null before it runs.
  function textOf(exported) {
    return runtimeReady ? Module.UTF8ToString(exported()) : null;
  }

  // Calls an input of the program and wakes it, so that it sees at once.
  function input(call) {
    if (!ready()) return false;
    const taken = call();
    wake();
    return taken;
  }

  window.gurdo = {
    ready: ready,
    exitCode: function () { return exitCode; },

    // A keydown's key and code values and its modifiers, one bit each:
    // 1 Ctrl, 2 Alt, 4 Meta, 8 Shift, 16 NumLock. True when the key was the
    // program's.
    key: function (key, code, modifiers) {
      if (!ready()) return false;
      const taken = withText(key, function (k) {
        return withText(code, function (c) { return Module._gurdo_key(k, c, modifiers) === 1; });
      });
      if (taken) wake();
      return taken;
    },
    // Keys held by a pointer (an id of the caller's), in gurdo-sim's `type`
    // writing: typed now and repeated as a held key until let go.
    holdKeys: function (pointer, keyText) {
      return input(function () {
        return withText(keyText, function (text) { return Module._gurdo_hold(pointer, text) === 1; });
      });
    },
    releaseKeys: function (pointer) { if (runtimeReady) Module._gurdo_release(pointer); },
    releaseAllKeys: function () { if (runtimeReady) Module._gurdo_release_all(); },

    // Game pads by their Gamepad API index: the standard mapping's buttons
    // and the left stick (x, y from -1 to 1).
    padConnected: function (pad) { input(function () { Module._gurdo_pad_connected(pad); }); },
    padLost: function (pad) { input(function () { Module._gurdo_pad_lost(pad); }); },
    padButton: function (pad, button, down) {
      input(function () { Module._gurdo_pad_button(pad, button, down ? 1 : 0); });
    },
    padStick: function (pad, x, y) { input(function () { Module._gurdo_pad_stick(pad, x, y); }); },

    // The settings file copied to storage now, if the program changed it.
    storeSettings: function () { if (ready()) Module._gurdo_store_settings(); },

    // The window as gurdo-sim's screen and attrs dumps print it (16 lines,
    // each ending in a line feed, without the heading).
    screen: function () { return textOf(function () { return Module._gurdo_screen_lines(); }); },
    attrs: function () { return textOf(function () { return Module._gurdo_attr_lines(); }); },
    // The scene on screen, as the program's scene_text writes it, and a
    // count that moves whenever what it reads from the screen changed.
    sceneText: function () { return textOf(function () { return Module._gurdo_scene(); }); },
    sceneVersion: function () { return runtimeReady ? Module._gurdo_scene_version() : -1; },
    // The keys the program took lately, in gurdo-sim's `type` writing;
    // forget: start afresh after this.
    takenKeys: function (forget) {
      return textOf(function () { return Module._gurdo_taken_keys(forget ? 1 : 0); });
    },
    // The log of the room the page plays in, as far as it goes.
    roomLog: function () { return textOf(function () { return Module._gurdo_room_log(); }); },
    // The length of one of the program's clock ticks, in seconds.
    tickSeconds: function () { return runtimeReady ? Module._gurdo_tick_seconds() : null; },

    // For the page's layers: the page's side of one of the program's calls
    // (paint, showText, speaker, stdout, storeSettings, room), a text the
    // program may ask for (settings, look, join), a call after every
    // picture update, and one when the program has ended (with its code).
    handle: function (name, fn) { handlers[name] = fn; },
    provideText: function (which, fn) { texts[which] = fn; },
    onPaint: function (listener) { paintListeners.push(listener); },
    onEnd: function (listener) { endListeners.push(listener); },
  };
})();
