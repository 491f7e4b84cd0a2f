// What the page's game pads (web/gurdo_pads.js, through gurdo_api.js) call
// in the program: pads connected and lost, their buttons and left stick.
#include <emscripten.h>

#include "frontends/page/browser_machine.h"

extern "C" {

// A pad by its Gamepad API index.
EMSCRIPTEN_KEEPALIVE void gurdo_pad_connected(int pad) {
  if (BrowserMachine* machine = BrowserMachine::PageMachine()) machine->PadConnected(pad);
}

EMSCRIPTEN_KEEPALIVE void gurdo_pad_lost(int pad) {
  if (BrowserMachine* machine = BrowserMachine::PageMachine()) machine->PadLost(pad);
}

// A button of the standard mapping (0 A, 1 B, ... 12-15 the D-pad).
EMSCRIPTEN_KEEPALIVE void gurdo_pad_button(int pad, int button, int down) {
  if (BrowserMachine* machine = BrowserMachine::PageMachine()) machine->PadButton(pad, button, down != 0);
}

// The left stick: x from -1 left to 1 right, y from -1 up to 1 down.
EMSCRIPTEN_KEEPALIVE void gurdo_pad_stick(int pad, double x, double y) {
  if (BrowserMachine* machine = BrowserMachine::PageMachine()) {
    machine->PadStick(pad, static_cast<float>(x), static_cast<float>(y));
  }
}

}  // extern "C"
