// The window's key table: SDL key codes to the PC's key bytes.
#include "frontends/window/window_keys.h"

#include <string_view>

#include "pc/text/cp437.h"
#include "pc/text/utf8.h"

namespace {

struct KeyBytes {
  SDL_Keycode key;
  PcKey pc_key;
};

constexpr KeyBytes kKeys[] = {
    // SDL key          PC key
    {SDLK_RETURN,       PcKey::Character(kKeyEnter)},
    {SDLK_KP_ENTER,     PcKey::Character(kKeyEnter)},
    {SDLK_RETURN2,      PcKey::Character(kKeyEnter)},
    {SDLK_ESCAPE,       PcKey::Character(kKeyEsc)},
    {SDLK_BACKSPACE,    PcKey::Character(kKeyBackspace)},
    {SDLK_TAB,          PcKey::Character(kKeyTab)},
    {SDLK_HOME,         PcKey::Extended(kScanHome)},
    {SDLK_UP,           PcKey::Extended(kScanUp)},
    {SDLK_PAGEUP,       PcKey::Extended(kScanPgUp)},
    {SDLK_LEFT,         PcKey::Extended(kScanLeft)},
    {SDLK_RIGHT,        PcKey::Extended(kScanRight)},
    {SDLK_END,          PcKey::Extended(kScanEnd)},
    {SDLK_DOWN,         PcKey::Extended(kScanDown)},
    {SDLK_PAGEDOWN,     PcKey::Extended(kScanPgDn)},
    {SDLK_INSERT,       PcKey::Extended(kScanIns)},
    {SDLK_DELETE,       PcKey::Extended(kScanDel)},
    {SDLK_F1,           PcKey::Extended(kScanF1)},
    {SDLK_F2,           PcKey::Extended(kScanF2)},
    {SDLK_F3,           PcKey::Extended(kScanF3)},
    {SDLK_F4,           PcKey::Extended(kScanF4)},
    {SDLK_F5,           PcKey::Extended(kScanF5)},
    {SDLK_F6,           PcKey::Extended(kScanF6)},
    {SDLK_F7,           PcKey::Extended(kScanF7)},
    {SDLK_F8,           PcKey::Extended(kScanF8)},
    {SDLK_F9,           PcKey::Extended(kScanF9)},
    {SDLK_F10,          PcKey::Extended(kScanF10)},
};

// The keypad's keys as a PC reads them: the navigation keys when Num Lock
// and Shift are both off or both on; otherwise their digits. With Num Lock
// the digits come as text; Shift without Num Lock gives no text on every
// keyboard map (the common X map keeps Shift+keypad for selecting), so
// there the key types its digit itself.
struct KeypadKey {
  SDL_Keycode key;
  PcKey navigation;
  uint8_t character;
};

constexpr KeypadKey kKeypadKeys[] = {
    // SDL key          navigation                    digit
    {SDLK_KP_7,         PcKey::Extended(kScanHome),   '7'},
    {SDLK_KP_8,         PcKey::Extended(kScanUp),     '8'},
    {SDLK_KP_9,         PcKey::Extended(kScanPgUp),   '9'},
    {SDLK_KP_4,         PcKey::Extended(kScanLeft),   '4'},
    {SDLK_KP_5,         PcKey::None(),                '5'},
    {SDLK_KP_6,         PcKey::Extended(kScanRight),  '6'},
    {SDLK_KP_1,         PcKey::Extended(kScanEnd),    '1'},
    {SDLK_KP_2,         PcKey::Extended(kScanDown),   '2'},
    {SDLK_KP_3,         PcKey::Extended(kScanPgDn),   '3'},
    {SDLK_KP_0,         PcKey::Extended(kScanIns),    '0'},
    {SDLK_KP_PERIOD,    PcKey::Extended(kScanDel),    '.'},
};

}  // namespace

KeyDownResult TranslateKeyDown(SDL_Keycode key, uint16_t modifiers) {
  const bool alt = (modifiers & KMOD_ALT) != 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))) {
    return {PcKey::None(), WindowKeyAction::kToggleFullScreen};
  }
  if (key == SDLK_TAB && shift) return {PcKey::Extended(kScanBackTab)};
  // Ctrl with a letter types no text; Ctrl with Alt is AltGr on many
  // layouts, and its characters come as text.
  if (ctrl && !alt && key >= SDLK_a && key <= SDLK_z) {
    return {PcKey::Character(static_cast<uint8_t>(key - SDLK_a + 1))};
  }
  for (const KeyBytes& entry : kKeys) {
    if (entry.key == key) return {entry.pc_key};
  }
  const bool num_lock = (modifiers & KMOD_NUM) != 0;
  for (const KeypadKey& entry : kKeypadKeys) {
    if (entry.key != key) continue;
    if (num_lock == shift) return {entry.navigation};
    if (shift) return {PcKey::Character(entry.character), WindowKeyAction::kNone, true};
    break;  // the digit comes as text
  }
  return {PcKey::None()};
}

std::string TranslateText(const char* utf8) {
  const std::string_view text(utf8);
  std::string bytes;
  for (size_t at = 0; at < text.size();) {
    const long code_point = NextUtf8CodePoint(text, at);
    const int byte = code_point >= 0x20 ? UnicodeToCp437(static_cast<char32_t>(code_point)) : -1;
    if (byte > 0) bytes += static_cast<char>(byte);
  }
  return bytes;
}
