// The page around the program: it shows the canvas at a whole-number scale
// (or shrunk to fit a smaller window), holds the page still under touch,
// turns keydown into the program's keys, plays the speaker through WebAudio
// at the program's own times, keeps the settings in localStorage, and adds
// to window.gurdo what tests and tools read of the page.
'use strict';

(function () {
  const gurdo = window.gurdo;
  const kStorageKey = 'gurdo.cfg';
  const kSoundLeadSeconds = 0.05;  // how far ahead of the audio clock notes are placed
  const kSoundLevel = 0.12;
  const kMaxScheduled = 4096;  // speaker changes kept for window.gurdo.notes()

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const image = context.createImageData(canvas.width, canvas.height);
  const screenText = document.getElementById('screen-text');
  const ended = document.getElementById('ended');
  const endedText = document.getElementById('ended-text');

  let firstScreenMs = null;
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
  // pixel: whole from 1 up, so that at a pixel ratio of 2 or 3 it has two or
  // three times the sharp sizes; below 1 the picture is shrunk to fit
  // (still nearest neighbour) rather than cut off. A window keeps a margin
  // round it; under touch the controls' own spacing is the margin.
  function scaleFor(room) {
    const ratio = window.devicePixelRatio || 1;
    const margin = document.body.classList.contains('touch') ? 1 : 0.95;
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

  // --- sound: channel 2's square wave, gated, at the program's times ---

  // The program hands each tone's pitch in hertz.
  const speakerNow = { hz: 0, open: false };
  let audio = null;  // { context, oscillator, gain, offsetSeconds }
  const scheduled = [];  // { time, kind, hz, open } on the audio clock

  function applySpeaker(time, kind, hz, open) {
    if (kind === 0) {
      audio.oscillator.frequency.setValueAtTime(hz, time);
    } else {
      audio.gain.gain.setValueAtTime(open ? kSoundLevel : 0, time);
    }
    if (scheduled.length >= kMaxScheduled) scheduled.shift();
    scheduled.push({ time: time, kind: kind, hz: hz, open: open });
  }

  // A change stamped at timeMs on the page's clock sounds at that moment
  // plus a fixed lead on the audio clock, so every note keeps its length.
  // When the page ran late (a hidden tab) the lead is set anew.
  function speaker(timeMs, kind, hz, open) {
    if (kind === 0) speakerNow.hz = hz; else speakerNow.open = open;
    if (audio === null || document.hidden) return;
    let time = timeMs / 1000 + audio.offsetSeconds;
    if (time < audio.context.currentTime) {
      audio.offsetSeconds = audio.context.currentTime + kSoundLeadSeconds - timeMs / 1000;
      time = timeMs / 1000 + audio.offsetSeconds;
    }
    applySpeaker(time, kind, hz, open);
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
    applySpeaker(now, 0, speakerNow.hz, false);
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
      applySpeaker(now, 0, speakerNow.hz, false);
      applySpeaker(now, 1, 0, speakerNow.open);
    }
  });

  // The notes placed so far: each stretch with the gate open, in seconds on
  // the audio clock, and its pitch at the start.
  function notes() {
    const found = [];
    let hz = 0;
    let start = null;
    for (const change of scheduled) {
      if (change.kind === 0) {
        hz = change.hz;
      } else if (change.open && start === null) {
        start = { start: change.time, hz: hz };
      } else if (!change.open && start !== null) {
        start.end = change.time;
        found.push(start);
        start = null;
      }
    }
    return found;
  }

  // --- keys ---

  window.addEventListener('keydown', function (event) {
    startSound();
    // One bit a modifier: Ctrl, Alt, Meta, Shift, NumLock.
    const modifiers = (event.ctrlKey ? 1 : 0) | (event.altKey ? 2 : 0) | (event.metaKey ? 4 : 0) |
      (event.shiftKey ? 8 : 0) | (event.getModifierState('NumLock') ? 16 : 0);
    if (gurdo.key(event.key, event.code || '', modifiers)) event.preventDefault();
  });
  window.addEventListener('pointerdown', startSound);
  window.addEventListener('touchend', startSound);

  // --- what the program shows ---

  // Only the rows that changed are copied, and only their part is drawn.
  function paint(rgba, x, y, width, height) {
    const rowBytes = canvas.width * 4;
    image.data.set(rgba.subarray(y * rowBytes, (y + height) * rowBytes), y * rowBytes);
    context.putImageData(image, 0, 0, x, y, width, height);
    if (firstScreenMs === null) firstScreenMs = performance.now();
  }

  function showText(lines) {
    screenText.textContent = lines;
  }

  function programEnded(code) {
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
  window.addEventListener('pagehide', gurdo.storeSettings);
  document.addEventListener('visibilitychange', function () {
    if (document.hidden) gurdo.storeSettings();
  });

  gurdo.handle('paint', paint);
  gurdo.handle('showText', showText);
  gurdo.handle('speaker', speaker);
  gurdo.handle('stdout', function (line) { stdoutLines.push(line); console.log(line); });
  gurdo.handle('storeSettings', storeSettings);
  gurdo.provideText('settings', loadSettings);
  gurdo.provideText('look', function () { return new URLSearchParams(window.location.search).get('look'); });
  // For the page's tests: a check the program makes before it starts.
  gurdo.provideText('check', function () { return new URLSearchParams(window.location.search).get('check'); });
  gurdo.onEnd(programEnded);

  // For tests and tools: the notes placed, when the first screen came,
  // what the program wrote, whether sound is on; for the touch controls,
  // the scale a room would give the picture, and the picture fitted to
  // the room they leave.
  Object.assign(gurdo, {
    notes: notes,
    firstScreenMs: function () { return firstScreenMs; },
    stdout: function () { return stdoutLines.slice(); },
    soundStarted: function () { return audio !== null; },
    scaleFor: scaleFor,
    fitPicture: function (room) {
      if (room) pictureRoom = room;
      fitCanvas();
    },
  });

  // A page opened as a file cannot load the program's WebAssembly: it says
  // how to serve it instead of showing a black screen.
  if (window.location.protocol === 'file:') {
    document.getElementById('not-served').classList.add('shown');
    document.body.classList.add('dimmed');
    help.hidden = true;  // no keys to tell of
  } else {
    // The program once every layer of the page has given window.gurdo
    // what the program asks of it.
    document.addEventListener('DOMContentLoaded', function () {
      const program = document.createElement('script');
      program.src = 'gurdo.js';
      document.body.appendChild(program);
    });
    // The whole site kept for starts with no network, once the page is in.
    if ('serviceWorker' in navigator) {
      window.addEventListener('load', function () {
        navigator.serviceWorker.register('service_worker.js').catch(function () {});
      });
    }
  }
})();
