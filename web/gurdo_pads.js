// Game pads in the page through the Gamepad API: a pad of the standard
// mapping, once connected, is read at each animation frame (and only while
// one is connected); each change of a button or of the left stick goes to
// the program through window.gurdo, which holds the keys it stands for.
(function () {
  'use strict';

  const gurdo = window.gurdo;

  const kButtons = 17;  // the standard mapping's, A to the middle button
  const pads = new Map();  // Gamepad API index -> what the program was last told
  let frameAsked = false;

  function lose(index) {
    const told = pads.get(index);
    pads.delete(index);
    if (told && told.announced) gurdo.padLost(index);
  }

  // One pad's buttons and stick against what the program was told.
  function tell(index, pad, told) {
    if (!told.announced) {
      gurdo.padConnected(index);
      told.announced = true;
    }
    for (let b = 0; b < kButtons && b < pad.buttons.length; ++b) {
      const down = pad.buttons[b].pressed;
      if (down !== told.buttons[b]) {
        told.buttons[b] = down;
        gurdo.padButton(index, b, down);
      }
    }
    const x = pad.axes.length > 0 ? pad.axes[0] : 0;
    const y = pad.axes.length > 1 ? pad.axes[1] : 0;
    if (x !== told.x || y !== told.y) {
      told.x = x;
      told.y = y;
      gurdo.padStick(index, x, y);
    }
  }

  function readPads() {
    frameAsked = false;
    if (pads.size === 0) return;
    if (gurdo.ready()) {
      const now = navigator.getGamepads();
      for (const [index, told] of Array.from(pads)) {
        const pad = now[index];
        if (!pad || !pad.connected) {
          lose(index);
          continue;
        }
        tell(index, pad, told);
      }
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
