// Keys from the terminal turned into the PC's key bytes: characters as typed
// (UTF-8 mapped to code page 437), Enter 13, Backspace 8, and the extended
// keys as 0 followed by their scan code.
#pragma once

#include <cstdint>

// What one code from the terminal's input turns into.
struct DecodedKey {
  uint8_t bytes[2];
  int count;    // 0, 1 or 2 key bytes for the program
  bool redraw;  // Ctrl-L: draw the whole terminal anew
  bool resize;  // the terminal changed its size
};

class KeyDecoder {
 public:
  // code: an input byte (0..255) or an ncurses key code, as wgetch gives
  // them with keypad mode on. A UTF-8 character comes one byte at a time;
  // its bytes give nothing until the last one.
  DecodedKey Decode(int code);

 private:
  DecodedKey DecodeByte(uint8_t byte);
  DecodedKey FinishCharacter();

  int continuation_bytes_ = 0;  // still to come for the pending character
  char32_t code_point_ = 0;
  char32_t lowest_code_point_ = 0;  // below this the encoding was too long
};

// Sets up keypad mode on the current ncurses screen and adds the sequences
// some terminals send that their terminfo entry does not name (application
// keypad keys, normal-mode arrows, older function-key forms).
void SetUpKeyboard();
