// The window's keys: SDL key and text events to the bytes the program reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/window/window_keys.h"

namespace {

// One key-down event and what TranslateKeyDown must make of it: key and modifiers go in, the other
// fields are compared with the result. Empty bytes with kNone cover two outcomes that look alike
// here: a key whose character arrives later as a text event, and a key that gives the program
// nothing.
struct KeyCase {
  const char* what;
  SDL_Keycode key;
  uint16_t modifiers;
  // Keys without a character take two bytes, a 0 and then a code, so Up is {0, 72}. Held as ints,
  // a mismatch prints as numbers.
  std::vector<int> bytes;
  WindowKeyAction action;
  // True where the key-down itself already yields the character: Shift+keypad 2 without Num Lock
  // gives '2' here, while keypad 8 with Num Lock gives no bytes and leaves its digit to the text
  // event. Other rows rely on the default.
  bool stands_for_text = false;
};

constexpr WindowKeyAction kNone = WindowKeyAction::kNone;
constexpr WindowKeyAction kFull = WindowKeyAction::kToggleFullScreen;

// Ctrl with a letter gives its place in the alphabet (S is 19, Z is 26 even with Shift), but Ctrl
// with Alt gives nothing. F1 to F10 run from 59 to 68, so F5 is 63. On the keypad Shift reverses
// what Num Lock selects. Alt+Enter must yield the action alone, without the 13 of a plain Enter.
const KeyCase kKeyCases[] = {
    {"Enter", SDLK_RETURN, KMOD_NONE, {13}, kNone},
    {"keypad Enter", SDLK_KP_ENTER, KMOD_NUM, {13}, kNone},
    {"ESC", SDLK_ESCAPE, KMOD_NONE, {27}, kNone},
    {"Backspace", SDLK_BACKSPACE, KMOD_NONE, {8}, kNone},
    {"Tab", SDLK_TAB, KMOD_NONE, {9}, kNone},
    {"Shift+Tab", SDLK_TAB, KMOD_LSHIFT, {0, 15}, kNone},
    {"Up", SDLK_UP, KMOD_NONE, {0, 72}, kNone},
    {"Left", SDLK_LEFT, KMOD_NONE, {0, 75}, kNone},
    {"Right", SDLK_RIGHT, KMOD_NONE, {0, 77}, kNone},
    {"Down", SDLK_DOWN, KMOD_NONE, {0, 80}, kNone},
    {"Up with Shift still an arrow", SDLK_UP, KMOD_RSHIFT, {0, 72}, kNone},
    {"Home", SDLK_HOME, KMOD_NONE, {0, 71}, kNone},
    {"End", SDLK_END, KMOD_NONE, {0, 79}, kNone},
    {"PgUp", SDLK_PAGEUP, KMOD_NONE, {0, 73}, kNone},
    {"PgDn", SDLK_PAGEDOWN, KMOD_NONE, {0, 81}, kNone},
    {"Ins", SDLK_INSERT, KMOD_NONE, {0, 82}, kNone},
    {"Del", SDLK_DELETE, KMOD_NONE, {0, 83}, kNone},
    {"F1", SDLK_F1, KMOD_NONE, {0, 59}, kNone},
    {"F5", SDLK_F5, KMOD_NONE, {0, 63}, kNone},
    {"F10", SDLK_F10, KMOD_NONE, {0, 68}, kNone},
    {"Ctrl+A", SDLK_a, KMOD_LCTRL, {1}, kNone},
    {"Ctrl+S (a key, not flow control)", SDLK_s, KMOD_RCTRL, {19}, kNone},
    {"Ctrl+Shift+Z", SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, {26}, kNone},
    {"AltGr (Ctrl+Alt) types text instead", SDLK_q, KMOD_LCTRL | KMOD_RALT, {}, kNone},
    {"a letter comes as text", SDLK_a, KMOD_NONE, {}, kNone},
    {"Shift+letter comes as text", SDLK_a, KMOD_LSHIFT, {}, kNone},
    {"a digit comes as text", SDLK_5, KMOD_NONE, {}, kNone},
    {"space comes as text", SDLK_SPACE, KMOD_NONE, {}, kNone},
    {"keypad 8 without Num Lock: Up", SDLK_KP_8, KMOD_NONE, {0, 72}, kNone},
    {"keypad 1 without Num Lock: End", SDLK_KP_1, KMOD_NONE, {0, 79}, kNone},
    {"keypad . without Num Lock: Del", SDLK_KP_PERIOD, KMOD_NONE, {0, 83}, kNone},
    {"keypad 8 with Num Lock: its digit, as text", SDLK_KP_8, KMOD_NUM, {}, kNone},
    {"Shift+keypad 2 without Num Lock: its digit", SDLK_KP_2, KMOD_LSHIFT, {'2'}, kNone, true},
    {"Shift+keypad 5 without Num Lock: its digit", SDLK_KP_5, KMOD_LSHIFT, {'5'}, kNone, true},
    {"Shift+keypad . without Num Lock: a point", SDLK_KP_PERIOD, KMOD_RSHIFT, {'.'}, kNone, true},
    {"Shift+keypad 2 with Num Lock: Down", SDLK_KP_2, KMOD_NUM | KMOD_LSHIFT, {0, 80}, kNone},
    {"Shift+keypad 7 with Num Lock: Home", SDLK_KP_7, KMOD_NUM | KMOD_RSHIFT, {0, 71}, kNone},
    {"Shift+keypad 9 with Num Lock: PgUp", SDLK_KP_9, KMOD_NUM | KMOD_LSHIFT, {0, 73}, kNone},
    {"Shift+keypad 0 with Num Lock: Ins", SDLK_KP_0, KMOD_NUM | KMOD_LSHIFT, {0, 82}, kNone},
    {"Shift+keypad . with Num Lock: Del", SDLK_KP_PERIOD, KMOD_NUM | KMOD_LSHIFT, {0, 83}, kNone},
    {"Shift+keypad 5 with Num Lock: nothing", SDLK_KP_5, KMOD_NUM | KMOD_LSHIFT, {}, kNone},
    {"keypad 5 without Num Lock: nothing", SDLK_KP_5, KMOD_NONE, {}, kNone},
    {"a lone modifier", SDLK_LSHIFT, KMOD_LSHIFT, {}, kNone},
    {"F11: full screen, not a key", SDLK_F11, KMOD_NONE, {}, kFull},
    {"Alt+Enter: full screen, not Enter", SDLK_RETURN, KMOD_LALT, {}, kFull},
    {"Alt+keypad Enter", SDLK_KP_ENTER, KMOD_RALT, {}, kFull},
    {"F12 is no key of the PC's", SDLK_F12, KMOD_NONE, {}, kNone},
};

TEST(WindowKeys, KeyDownEventsToKeyBytes) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.what);
    const KeyDownResult result = TranslateKeyDown(c.key, c.modifiers);
    // Takes exactly count bytes, so a leading 0 is kept as data and a count of 0 gives an empty
    // vector.
    std::vector<int> bytes(result.bytes, result.bytes + result.count);
    EXPECT_EQ(bytes, c.bytes);
    // F11 and F12 both have empty bytes; only the action tells them apart.
    EXPECT_EQ(result.action, c.action);
    EXPECT_EQ(result.stands_for_text, c.stands_for_text);
  }
}

struct TextCase {
  const char* what;
  const char* utf8;
  std::string bytes;
};

// The overlong rows would decode to real characters if their length went unchecked: C1 81 gives
// 0x41, "A", and E0 80 A0 gives 0x20, a space. In the last row C3 breaks off the sequence begun by
// E2 98 and must itself start the next character, C3 A9, hence 0x82. Literals are split before "b"
// because it would otherwise be read as another digit of the hex escape.
const TextCase kTextCases[] = {
    {"a letter as typed", "a", "a"},
    {"capitals not folded", "Q", "Q"},
    {"digits and punctuation", "7+", "7+"},
    {"space", " ", " "},
    {"several characters in one event, in order", "x3Y", "x3Y"},
    {"e acute: code page 437 0x82", "\xC3\xA9", "\x82"},
    {"German sharp s: 0xE1", "\xC3\x9F", "\xE1"},
    {"pound sign: 0x9C", "\xC2\xA3", "\x9C"},
    {"a character code page 437 has not is dropped", "\xE2\x82\xAC", ""},
    {"dropped between kept ones", "a\xE2\x82\xAC" "b", "ab"},
    {"outside the basic plane: dropped", "\xF0\x9F\x98\x80", ""},
    {"a stray continuation byte is no character", "\xA3z", "z"},
    {"a character cut short is none", "\xC3", ""},
    {"DEL is no character", "\x7F", ""},
    {"an overlong A is no character", "\xC1\x81", ""},
    {"an overlong space in three bytes is none", "\xE0\x80\xA0" "b", "b"},
    {"a character broken off by another", "\xE2\x98\xC3\xA9", "\x82"},
};

TEST(WindowKeys, TextEventsToCodePage437) {
  // The whole string is compared, so a dropped character must leave no placeholder behind.
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TranslateText(c.utf8), c.bytes);
  }
}

}  // namespace
