// What the page's script calls in the program: keys from keydown, and the
// window as text for window.gurdo.screen() and attrs().
#include <emscripten.h>

#include <string>

#include "machine/browser/browser_machine.h"

namespace {

std::string exported_text;  // kept until the next call, for the page to read

}  // namespace

extern "C" {

// 1 when the key was the program's, so the page keeps it from the browser.
EMSCRIPTEN_KEEPALIVE int gurdo_key(const char* key, int ctrl, int alt, int meta) {
  BrowserMachine* machine = BrowserMachine::PageMachine();
  if (machine == nullptr) return 0;
  return machine->TakePageKey(key, ctrl != 0, alt != 0, meta != 0) ? 1 : 0;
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
