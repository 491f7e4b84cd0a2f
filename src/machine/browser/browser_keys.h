// Keys from the page's keydown events turned into the PC's key bytes, as a
// PC keyboard gives them: characters as typed (in code page 437), Enter 13,
// Backspace 8, ESC 27, and the extended keys as 0 followed by the scan code.
#pragma once

#include <cstdint>
#include <string_view>

struct PcKey {
  uint8_t bytes[2];
  int count;  // 0: not a key of the program's; the browser keeps it
};

// key: the event's key value (a character as UTF-8, or a key name such as
// "ArrowUp"); ctrl, alt and meta: the modifiers held. Keys with Ctrl, Alt or
// Meta are the browser's shortcuts, except a character typed with Ctrl and
// Alt together (AltGr on some systems).
PcKey PcKeyForBrowserKey(std::string_view key, bool ctrl, bool alt, bool meta);
