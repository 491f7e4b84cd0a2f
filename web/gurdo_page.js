// The page around the program: it shows the canvas at a whole-number scale
// (or shrunk to fit a smaller window), holds the page still under touch,
// turns keydown into the program's keys, plays the speaker through WebAudio
// at the program's own times, keeps the settings in localStorage, and
// offers window.gurdo for tests and tools.
'use strict';

(function () {
  const kStorageKey = 'gurdo.cfg';
  const kPitHz = 1193182;
  const kTickSeconds = 65536 / kPitHz;
  const kSoundLeadSeconds = 0.05;  // how far ahead of the audio clock notes are placed
  const kSoundLevel = 0.12;
  const kMaxScheduled = 4096;  // speaker changes kept for window.gurdo.notes()

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const image = context.createImageData(canvas.width, canvas.height);
  const screenText = document.getElementById('screen-text');
  const ended = document.getElementById('ended');
  const endedText = document.getElementById('ended-text');

  let runtimeReady = false;
  let firstScreenMs = null;
  let exitCode = null;
  const stdoutLines = [];

  // --- the canvas at the largest whole-number scale that fits ---

  const help = document.getElementById('help');

  // The room the picture has, in CSS pixels: the window less the help
  // line, unless the touch controls say what they leave.
  let pictureRoom = function () {
    const helpHeight = help.getBoundingClientRect().height +
      parseFloat(getComputedStyle(help).marginTop);
    return { width: window.innerWidth, height: Math.max(0, window.innerHeight - helpHeight) };
  };

  // The scale the picture would have in a room, in device pixels a picture
  // pixel: whole from 1 up; below 1 the picture is shrunk to fit (still
  // nearest neighbour) rather than cut off.
  function scaleFor(room) {
    const ratio = window.devicePixelRatio || 1;
    const margin = 0.95;
    const fit = Math.min(room.width * ratio * margin / canvas.width,
      room.height * ratio * margin / canvas.height);
    return fit >= 1 ? Math.floor(fit) : Math.max(0, fit);
  }

  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const scale = scaleFor(pictureRoom());
    canvas.style.width = (canvas.width * scale / ratio) + 'px';
    canvas.style.height = (canvas.height * scale / ratio) + 'px';
  }
  window.addEventListener('resize', fitCanvas);
  fitCanvas();

  // --- under touch the page stays put: no scrolling, zooming, swipe back
  // or pull to refresh (the style says so too, for browsers that heed it) ---

  function holdStill(event) {
    if (event.cancelable) event.preventDefault();
  }
  document.addEventListener('touchmove', holdStill, { passive: false });
  for (const gesture of ['gesturestart', 'gesturechange', 'gestureend']) {
    document.addEventListener(gesture, holdStill, { passive: false });
  }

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

  // --- sound: channel 2's square wave, gated, at the program's times ---

  const speakerNow = { divisor: 0, open: false };
  let audio = null;  // { context, oscillator, gain, offsetSeconds }
  const scheduled = [];  // { time, kind, divisor, open } on the audio clock

  function toneHz(divisor) {
    return kPitHz / (divisor === 0 ? 65536 : divisor);
  }

  function applySpeaker(time, kind, divisor, open) {
    if (kind === 0) {
      audio.oscillator.frequency.setValueAtTime(toneHz(divisor), time);
    } else {
      audio.gain.gain.setValueAtTime(open ? kSoundLevel : 0, time);
    }
    if (scheduled.length >= kMaxScheduled) scheduled.shift();
    scheduled.push({ time: time, kind: kind, divisor: divisor, open: open });
  }

  // A change stamped at timeMs on the page's clock sounds at that moment
  // plus a fixed lead on the audio clock, so every note keeps its length.
  // When the page ran late (a hidden tab) the lead is set anew.
  function speaker(timeMs, kind, divisor, open) {
    if (kind === 0) speakerNow.divisor = divisor; else speakerNow.open = open;
    if (audio === null || document.hidden) return;
    let time = timeMs / 1000 + audio.offsetSeconds;
    if (time < audio.context.currentTime) {
      audio.offsetSeconds = audio.context.currentTime + kSoundLeadSeconds - timeMs / 1000;
      time = timeMs / 1000 + audio.offsetSeconds;
    }
    applySpeaker(time, kind, divisor, open);
  }

  // Browsers start sound only after a gesture: the first key, click or
  // touch; a later one resumes it after the system suspended it (a call,
  // a lock).
  function startSound() {
    if (audio !== null) {
      if (audio.context.state !== 'running' && audio.context.state !== 'closed') audio.context.resume();
      return;
    }
    const AudioContextType = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextType) return;
    const audioContext = new AudioContextType();
    const oscillator = audioContext.createOscillator();
    oscillator.type = 'square';
    const gain = audioContext.createGain();
    gain.gain.value = 0;
    oscillator.connect(gain);
    gain.connect(audioContext.destination);
    oscillator.start();
    audio = {
      context: audioContext, oscillator: oscillator, gain: gain,
      offsetSeconds: audioContext.currentTime + kSoundLeadSeconds - performance.now() / 1000,
    };
    const now = audioContext.currentTime;
    applySpeaker(now, 0, speakerNow.divisor, false);
    applySpeaker(now, 1, 0, speakerNow.open);
    if (audioContext.state === 'suspended') audioContext.resume();
  }

  // A hidden tab's timers run late, and its notes would last until the
  // program's next turn: it stays silent, and sound goes on afresh when the
  // tab is seen again.
  document.addEventListener('visibilitychange', function () {
    if (audio === null) return;
    const now = audio.context.currentTime;
    audio.gain.gain.cancelScheduledValues(now);
    if (document.hidden) {
      applySpeaker(now, 1, 0, false);
    } else {
      audio.offsetSeconds = now + kSoundLeadSeconds - performance.now() / 1000;
      applySpeaker(now, 0, speakerNow.divisor, false);
      applySpeaker(now, 1, 0, speakerNow.open);
    }
  });

  // The notes placed so far: each stretch with the gate open, in seconds on
  // the audio clock, and its pitch at the start.
  function notes() {
    const found = [];
    let divisor = 0;
    let start = null;
    for (const change of scheduled) {
      if (change.kind === 0) {
        divisor = change.divisor;
      } else if (change.open && start === null) {
        start = { start: change.time, hz: toneHz(divisor) };
      } else if (!change.open && start !== null) {
        start.end = change.time;
        found.push(start);
        start = null;
      }
    }
    return found;
  }

  // --- keys ---

  // A text in the program's heap, for the caller to free.
  function copyText(text) {
    const bytes = new TextEncoder().encode(text);
    const pointer = Module._malloc(bytes.length + 1);
    Module.HEAPU8.set(bytes, pointer);
    Module.HEAPU8[pointer + bytes.length] = 0;
    return pointer;
  }

  window.addEventListener('keydown', function (event) {
    startSound();
    if (!runtimeReady || exitCode !== null) return;
    // Called directly, not through ccall: while the program sleeps, ccall
    // would wait for the program itself to finish.
    const key = copyText(event.key);
    const code = copyText(event.code || '');
    // One bit a modifier: Ctrl, Alt, Meta, Shift, NumLock.
    const modifiers = (event.ctrlKey ? 1 : 0) | (event.altKey ? 2 : 0) | (event.metaKey ? 4 : 0) |
      (event.shiftKey ? 8 : 0) | (event.getModifierState('NumLock') ? 16 : 0);
    const taken = Module._gurdo_key(key, code, modifiers);
    Module._free(key);
    Module._free(code);
    if (taken) {
      event.preventDefault();
      if (wakeProgram !== null) wakeProgram();
    }
  });
  window.addEventListener('pointerdown', startSound);
  window.addEventListener('touchend', startSound);

  // Keys held on an on-screen control by a pointer, in gurdo-sim's `type`
  // writing: typed now and repeated as a held key until let go.
  function holdKeys(pointer, keyText) {
    startSound();
    if (!runtimeReady || exitCode !== null) return false;
    const text = copyText(keyText);
    const taken = Module._gurdo_hold(pointer, text) === 1;
    Module._free(text);
    if (taken && wakeProgram !== null) wakeProgram();
    return taken;
  }

  function releaseKeys(pointer) {
    if (runtimeReady) Module._gurdo_release(pointer);
  }

  function releaseAllKeys() {
    if (runtimeReady) Module._gurdo_release_all();
  }

  // --- what the program shows ---

  // Only the rows that changed are copied, and only their part is drawn.
  function paint(rgba, x, y, width, height) {
    const rowBytes = canvas.width * 4;
    image.data.set(rgba.subarray(y * rowBytes, (y + height) * rowBytes), y * rowBytes);
    context.putImageData(image, 0, 0, x, y, width, height);
    if (firstScreenMs === null) firstScreenMs = performance.now();
    for (const listener of paintListeners) listener();
  }
  const paintListeners = [];

  function showText(lines) {
    screenText.textContent = lines;
  }

  function programEnded(code) {
    exitCode = code;
    if (wakeProgram !== null) wakeProgram();
    // 1 is the program's own way out, from the menu.
    endedText.textContent = code === 1 ? 'Gurdo has ended.'
      : 'Gurdo has ended unexpectedly (exit code ' + code + ').';
    ended.classList.add('shown');
    document.body.classList.add('dimmed');
    document.getElementById('start-again').focus();
  }

  document.getElementById('start-again').addEventListener('click', function () {
    window.location.reload();
  });

  // --- the settings file's record ---

  function loadSettings() {
    try {
      return window.localStorage.getItem(kStorageKey);
    } catch (error) {
      return null;  // storage switched off: the program runs from memory
    }
  }

  function storeSettings(text) {
    try {
      window.localStorage.setItem(kStorageKey, text);
    } catch (error) {
      // Full or switched off: nothing is ever reported for the settings file.
    }
  }

  // The program's changes to its settings file are copied to storage once
  // a second; a page that is hidden or closed copies them at once.
  function storeSettingsNow() {
    if (runtimeReady && exitCode === null) Module._gurdo_store_settings();
  }
  window.addEventListener('pagehide', storeSettingsNow);
  document.addEventListener('visibilitychange', function () {
    if (document.hidden) storeSettingsNow();
  });

  window.Module = {
    gurdoPage: {
      paint: paint, showText: showText, speaker: speaker,
      stdout: function (line) { stdoutLines.push(line); console.log(line); },
      programEnded: programEnded, storeSettings: storeSettings, sleepUntil: sleepUntil,
      wake: function () { if (wakeProgram !== null) wakeProgram(); },
      text: function (which) {
        if (which === 'settings') return loadSettings();
        if (which === 'look') return new URLSearchParams(window.location.search).get('look');
        return null;
      },
    },
    onRuntimeInitialized: function () { runtimeReady = true; },
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
  };

  // For tests and tools: the window as gurdo-sim's screen and attrs dumps
  // print it (16 lines, each ending in a line feed, without the heading).
  window.gurdo = {
    screen: function () {
      return runtimeReady ? Module.UTF8ToString(Module._gurdo_screen_lines()) : null;
    },
    attrs: function () {
      return runtimeReady ? Module.UTF8ToString(Module._gurdo_attr_lines()) : null;
    },
    notes: notes,
    tickSeconds: kTickSeconds,
    firstScreenMs: function () { return firstScreenMs; },
    exitCode: function () { return exitCode; },
    stdout: function () { return stdoutLines.slice(); },
    soundStarted: function () { return audio !== null; },
    // For the touch controls: the scene on screen (as the program's
    // scene_text writes it), keys held by a pointer, a call after every
    // picture update, and the picture fitted to the room they leave.
    sceneText: function () {
      return runtimeReady ? Module.UTF8ToString(Module._gurdo_scene()) : null;
    },
    // The keys the program took lately, in gurdo-sim's `type` writing;
    // forget: start afresh after this.
    takenKeys: function (forget) {
      return runtimeReady ? Module.UTF8ToString(Module._gurdo_taken_keys(forget ? 1 : 0)) : null;
    },
    holdKeys: holdKeys,
    releaseKeys: releaseKeys,
    releaseAllKeys: releaseAllKeys,
    onPaint: function (listener) { paintListeners.push(listener); },
    scaleFor: scaleFor,
    fitPicture: function (room) {
      if (room) pictureRoom = room;
      fitCanvas();
    },
  };

  // A page opened as a file cannot load the program's WebAssembly: it says
  // how to serve it instead of showing a black screen.
  if (window.location.protocol === 'file:') {
    document.getElementById('not-served').classList.add('shown');
    document.body.classList.add('dimmed');
    help.hidden = true;  // no keys to tell of
  } else {
    const program = document.createElement('script');
    program.src = 'gurdo.js';
    document.body.appendChild(program);
    // The whole site kept for starts with no network, once the page is in.
    if ('serviceWorker' in navigator) {
      window.addEventListener('load', function () {
        navigator.serviceWorker.register('service_worker.js').catch(function () {});
      });
    }
  }
})();
