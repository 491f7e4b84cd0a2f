// What the page's script (web/gurdo_api.js) calls in the program: keys from
// keydown and from the touch controls, the scene the controls follow, and
// the window as text for window.gurdo.screen() and attrs(). Each call is
// exported by its EMSCRIPTEN_KEEPALIVE mark alone.
#include <emscripten.h>

#include <string>

#include "frontends/page/browser_machine.h"
#include "frontends/page/page_room_run.h"
#include "pc/machine.h"

namespace {

std::string exported_text;  // kept until the next call, for the page to read

}  // namespace

extern "C" {

// A keydown's key and code values and its modifiers, one bit each:
// 1 Ctrl, 2 Alt, 4 Meta, 8 Shift, 16 NumLock. 1 when the key was the
// program's, so the page keeps it from the browser.
EMSCRIPTEN_KEEPALIVE int gurdo_key(const char* key, const char* code, int modifiers) {
  BrowserMachine* machine = BrowserMachine::PageMachine();
  if (machine == nullptr) return 0;
  const BrowserKey event{.key = key, .code = code, .ctrl = (modifiers & 1) != 0,
                         .alt = (modifiers & 2) != 0, .meta = (modifiers & 4) != 0,
                         .shift = (modifiers & 8) != 0, .num_lock = (modifiers & 16) != 0};
  return machine->TakePageKey(event) ? 1 : 0;
}

// What is on screen, as JSON (scene_text.h).
EMSCRIPTEN_KEEPALIVE const char* gurdo_scene() {
  BrowserMachine* machine = BrowserMachine::PageMachine();
  exported_text = machine != nullptr ? machine->SceneText() : std::string("{\"screen\":\"other\"}");
  return exported_text.c_str();
}

// A count that moves whenever what the scene reads from the screen has
// changed: the page reads the scene again only then.
EMSCRIPTEN_KEEPALIVE unsigned gurdo_scene_version() {
  BrowserMachine* machine = BrowserMachine::PageMachine();
  return machine != nullptr ? machine->SceneVersion() : 0;
}

// The length of one of the program's clock ticks, in seconds.
EMSCRIPTEN_KEEPALIVE double gurdo_tick_seconds() { return 65536.0 / kPitHz; }

// A control pressed by a pointer: its data-keys, typed now and repeated
// while held. 0 for a malformed text.
EMSCRIPTEN_KEEPALIVE int gurdo_hold(int pointer, const char* key_text) {
  BrowserMachine* machine = BrowserMachine::PageMachine();
  return machine != nullptr && machine->HoldPageKeys(pointer, key_text) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void gurdo_release(int pointer) {
  if (BrowserMachine* machine = BrowserMachine::PageMachine()) machine->ReleasePageKeys(pointer);
}

// Every control let go: a blur, a hidden tab, a cancelled touch.
EMSCRIPTEN_KEEPALIVE void gurdo_release_all() {
  if (BrowserMachine* machine = BrowserMachine::PageMachine()) machine->ReleaseAllPageKeys();
}

// The page is hidden or closed: the settings file stored if it changed.
EMSCRIPTEN_KEEPALIVE void gurdo_store_settings() {
  if (BrowserMachine* machine = BrowserMachine::PageMachine()) machine->StoreSettings();
}

// The keys the program has taken lately, as gurdo-sim's `type` writes
// them; forget 1 starts afresh after reading.
EMSCRIPTEN_KEEPALIVE const char* gurdo_taken_keys(int forget) {
  BrowserMachine* machine = BrowserMachine::PageMachine();
  exported_text = machine != nullptr ? machine->TakenKeysText() : std::string();
  if (machine != nullptr && forget != 0) machine->ForgetTakenKeys();
  return exported_text.c_str();
}

// The log of the room the page plays in, as far as it goes; "" outside one.
EMSCRIPTEN_KEEPALIVE const char* gurdo_room_log() {
  exported_text = PageRoomLog();
  return exported_text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* gurdo_screen_lines() {
  BrowserMachine* machine = BrowserMachine::PageMachine();
  exported_text = machine != nullptr ? machine->ScreenLines() : std::string();
  return exported_text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* gurdo_attr_lines() {
  BrowserMachine* machine = BrowserMachine::PageMachine();
  exported_text = machine != nullptr ? machine->AttrLines() : std::string();
  return exported_text.c_str();
}

}  // extern "C"
