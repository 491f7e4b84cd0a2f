// SDL's key and text events turned into the PC's key bytes: characters as
// typed (code page 437), Enter 13, ESC 27, Backspace 8, Tab 9, Ctrl+letter
// its control byte, and the extended keys as 0 followed by their scan code.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "pc/pc_keys.h"

// What a key press means to the window itself rather than to the program.
enum class WindowKeyAction { kNone, kToggleFullScreen };

// A key press as a PC key, and what it means to the window.
struct KeyDownResult : PcKey {
  WindowKeyAction action = WindowKeyAction::kNone;
  // The key's character, typed here because the display may send no text
  // for it: a text event that comes right after it is the same key's.
  bool stands_for_text = false;
};

// A key-down event (auto-repeat included). Printable characters give
// nothing here: they arrive as text events.
KeyDownResult TranslateKeyDown(SDL_Keycode key, uint16_t modifiers);

// A text event's UTF-8 characters as code page 437 bytes; characters code
// page 437 has not are dropped, and so are bytes of no well-formed one.
std::string TranslateText(const char* utf8);
