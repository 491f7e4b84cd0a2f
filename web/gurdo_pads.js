// Game pads in the page through the Gamepad API: a pad of the standard
// mapping, once connected, is read at each animation frame (and only while
// one is connected); each change of a button or of the left stick goes to
// the program, which holds the keys it stands for, and the program is woken.
(function () {
  'use strict';

  const kButtons = 17;  // the standard mapping's, A to the middle button
  const pads = new Map();  // Gamepad API index -> what the program was last told
  let frameAsked = false;

  function programReady() {
    return typeof Module !== 'undefined' && typeof Module._gurdo_pad_button === 'function' &&
      window.gurdo && window.gurdo.screen() !== null && window.gurdo.exitCode() === null;
  }

  function wake() {
    if (Module.gurdoPage && typeof Module.gurdoPage.wake === 'function') Module.gurdoPage.wake();
  }

  function lose(index) {
    const told = pads.get(index);
    pads.delete(index);
    if (told && told.announced && programReady()) {
      Module._gurdo_pad_lost(index);
      wake();
    }
  }

  // One pad's buttons and stick against what the program was told; true
  // when anything changed.
  function tell(index, pad, told) {
    let changed = false;
    if (!told.announced) {
      Module._gurdo_pad_connected(index);
      told.announced = true;
    }
    for (let b = 0; b < kButtons && b < pad.buttons.length; ++b) {
      const down = pad.buttons[b].pressed;
      if (down !== told.buttons[b]) {
        told.buttons[b] = down;
        Module._gurdo_pad_button(index, b, down ? 1 : 0);
        changed = true;
      }
    }
    const x = pad.axes.length > 0 ? pad.axes[0] : 0;
    const y = pad.axes.length > 1 ? pad.axes[1] : 0;
    if (x !== told.x || y !== told.y) {
      told.x = x;
      told.y = y;
      Module._gurdo_pad_stick(index, x, y);
      changed = true;
    }
    return changed;
  }

  function readPads() {
    frameAsked = false;
    if (pads.size === 0) return;
    if (programReady()) {
      const now = navigator.getGamepads();
      let changed = false;
      for (const [index, told] of Array.from(pads)) {
        const pad = now[index];
        if (!pad || !pad.connected) {
          lose(index);
          continue;
        }
        changed = tell(index, pad, told) || changed;
      }
      if (changed) wake();
    }
    askFrame();
  }

  function askFrame() {
    if (frameAsked || pads.size === 0) return;
    frameAsked = true;
    window.requestAnimationFrame(readPads);
  }

  window.addEventListener('gamepadconnected', function (event) {
    const pad = event.gamepad;
    if (pad.mapping !== 'standard' || pads.has(pad.index)) return;
    pads.set(pad.index, { announced: false, buttons: new Array(kButtons).fill(false), x: 0, y: 0 });
    askFrame();
  });

  window.addEventListener('gamepaddisconnected', function (event) {
    if (pads.has(event.gamepad.index)) lose(event.gamepad.index);
  });
})();
