// Keys from the page's keydown events turned into the PC's key bytes, as a
// PC keyboard gives them: characters as typed (in code page 437), Enter 13,
// Backspace 8, ESC 27, and the extended keys as 0 followed by the scan code.
#pragma once

#include <string_view>

#include "pc/pc_keys.h"

// What a keydown event tells: its key value (a character as UTF-8, or a key
// name such as "ArrowUp"), its code (the physical key, such as "Numpad2";
// empty when unknown) and the modifiers held, NumLock's state among them.
struct BrowserKey {
  std::string_view key;
  std::string_view code = {};
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
  bool shift = false;
  bool num_lock = false;
};

// Keys with Ctrl, Alt or Meta are the browser's shortcuts, except a
// character typed with Ctrl and Alt together (AltGr on some systems). The
// keypad's digit keys follow the PC whatever the system's own rule: digits
// with NumLock on, the cursor keys with it off, and Shift the other way.
// No key (count 0) is not a key of the program's: the browser keeps it.
PcKey PcKeyForBrowserKey(const BrowserKey& event);
