// The window's key table: SDL key codes to the PC's key bytes.
#include "machine/window/window_keys.h"

#include "machine/frontend/cp437.h"

namespace {

struct KeyBytes {
  SDL_Keycode key;
  uint8_t lead;  // 0 for an extended key
  uint8_t code;  // the byte, or the extended key's scan code
};

constexpr KeyBytes kKeys[] = {
    // SDL key          lead  byte / scan code
    {SDLK_RETURN,       13,   0},
    {SDLK_KP_ENTER,     13,   0},
    {SDLK_RETURN2,      13,   0},
    {SDLK_ESCAPE,       27,   0},
    {SDLK_BACKSPACE,    8,    0},
    {SDLK_TAB,          9,    0},
    {SDLK_HOME,         0,    71},
    {SDLK_UP,           0,    72},
    {SDLK_PAGEUP,       0,    73},
    {SDLK_LEFT,         0,    75},
    {SDLK_RIGHT,        0,    77},
    {SDLK_END,          0,    79},
    {SDLK_DOWN,         0,    80},
    {SDLK_PAGEDOWN,     0,    81},
    {SDLK_INSERT,       0,    82},
    {SDLK_DELETE,       0,    83},
    {SDLK_F1,           0,    59},
    {SDLK_F2,           0,    60},
    {SDLK_F3,           0,    61},
    {SDLK_F4,           0,    62},
    {SDLK_F5,           0,    63},
    {SDLK_F6,           0,    64},
    {SDLK_F7,           0,    65},
    {SDLK_F8,           0,    66},
    {SDLK_F9,           0,    67},
    {SDLK_F10,          0,    68},
};

// The keypad's keys as a PC reads them: the navigation keys when Num Lock
// and Shift are both off or both on; otherwise their digits. With Num Lock
// the digits come as text; Shift without Num Lock gives no text on every
// keyboard map (the common X map keeps Shift+keypad for selecting), so
// there the key types its digit itself.
struct KeypadKey {
  SDL_Keycode key;
  uint8_t scan_code;  // 0: none
  uint8_t character;
};

constexpr KeypadKey kKeypadKeys[] = {
    {SDLK_KP_7,         71,   '7'},
    {SDLK_KP_8,         72,   '8'},
    {SDLK_KP_9,         73,   '9'},
    {SDLK_KP_4,         75,   '4'},
    {SDLK_KP_5,         0,    '5'},
    {SDLK_KP_6,         77,   '6'},
    {SDLK_KP_1,         79,   '1'},
    {SDLK_KP_2,         80,   '2'},
    {SDLK_KP_3,         81,   '3'},
    {SDLK_KP_0,         82,   '0'},
    {SDLK_KP_PERIOD,    83,   '.'},
};

constexpr uint8_t kShiftTabScanCode = 15;

KeyDownResult Bytes(const KeyBytes& key) {
  if (key.lead != 0) return {{key.lead, 0}, 1, WindowKeyAction::kNone};
  return {{0, key.code}, 2, WindowKeyAction::kNone};
}

}  // namespace

KeyDownResult TranslateKeyDown(SDL_Keycode key, uint16_t modifiers) {
  const bool alt = (modifiers & KMOD_ALT) != 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))) {
    return {{0, 0}, 0, WindowKeyAction::kToggleFullScreen};
  }
  if (key == SDLK_TAB && shift) return {{0, kShiftTabScanCode}, 2, WindowKeyAction::kNone};
  // Ctrl with a letter types no text; Ctrl with Alt is AltGr on many
  // layouts, and its characters come as text.
  if (ctrl && !alt && key >= SDLK_a && key <= SDLK_z) {
    return {{static_cast<uint8_t>(key - SDLK_a + 1), 0}, 1, WindowKeyAction::kNone};
  }
  for (const KeyBytes& entry : kKeys) {
    if (entry.key == key) return Bytes(entry);
  }
  const bool num_lock = (modifiers & KMOD_NUM) != 0;
  for (const KeypadKey& entry : kKeypadKeys) {
    if (entry.key != key) continue;
    if (num_lock == shift) {
      if (entry.scan_code == 0) break;
      return {{0, entry.scan_code}, 2, WindowKeyAction::kNone};
    }
    if (shift) return {{entry.character, 0}, 1, WindowKeyAction::kNone, true};
    break;  // the digit comes as text
  }
  return {{0, 0}, 0, WindowKeyAction::kNone};
}

std::string TranslateText(const char* utf8) {
  std::string bytes;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p != 0) {
    char32_t point = *p;
    int more = 0;
    if ((point & 0xC0) == 0x80 || point >= 0xF8) {  // not the start of a character
      ++p;
      continue;
    }
    if (point >= 0xF0) {
      point &= 0x07;
      more = 3;
    } else if (point >= 0xE0) {
      point &= 0x0F;
      more = 2;
    } else if (point >= 0xC0) {
      point &= 0x1F;
      more = 1;
    }
    ++p;
    for (; more > 0 && (*p & 0xC0) == 0x80; --more, ++p) point = (point << 6) | (*p & 0x3F);
    if (more != 0) continue;  // cut short: not a character
    const int byte = point >= 0x20 ? UnicodeToCp437(point) : -1;
    if (byte > 0) bytes += static_cast<char>(byte);
  }
  return bytes;
}
