// Keys from the terminal turned into the PC's key bytes: characters as typed
// (UTF-8 mapped to code page 437), Enter 13, Backspace 8, and the extended
// keys as 0 followed by their scan code.
#pragma once

#include <cstddef>

#include "pc/pc_keys.h"

// What one code from the terminal's input turns into: a PC key, and what the
// terminal itself asks for.
struct DecodedKey : PcKey {
  bool redraw = false;  // Ctrl-L: draw the whole terminal anew
  bool resize = false;  // the terminal changed its size
};

class KeyDecoder {
 public:
  // code: an input byte (0..255) or an ncurses key code, as wgetch gives
  // them with keypad mode on. A UTF-8 character comes one byte at a time;
  // its bytes give nothing until the last one.
  DecodedKey Decode(int code);

 private:
  DecodedKey DecodeByte(uint8_t byte);

  // The bytes of the character under way: a start cut short is at most
  // three bytes, so the fourth always ends it.
  char pending_[4] = {};
  size_t pending_length_ = 0;
};

// Sets up keypad mode on the current ncurses screen and adds the sequences
// some terminals send that their terminfo entry does not name (application
// keypad keys, normal-mode arrows, older function-key forms).
void SetUpKeyboard();
