// The keydown key names the program reads, and characters by their code
// page 437 byte.
#include "frontends/page/browser_keys.h"

#include "pc/text/cp437.h"
#include "pc/text/utf8.h"

namespace {

struct NamedKey {
  std::string_view name;
  PcKey key;
};

// F11 and F12 stay with the browser (full screen, developer tools); Tab
// stays too, so the keyboard can still leave the page.
constexpr NamedKey kNamedKeys[] = {
    // name          PC key
    {"Enter",        PcKey::Character(kKeyEnter)},
    {"Escape",       PcKey::Character(kKeyEsc)},
    {"Backspace",    PcKey::Character(kKeyBackspace)},
    {"ArrowUp",      PcKey::Extended(kScanUp)},
    {"ArrowLeft",    PcKey::Extended(kScanLeft)},
    {"ArrowRight",   PcKey::Extended(kScanRight)},
    {"ArrowDown",    PcKey::Extended(kScanDown)},
    {"Home",         PcKey::Extended(kScanHome)},
    {"End",          PcKey::Extended(kScanEnd)},
    {"PageUp",       PcKey::Extended(kScanPgUp)},
    {"PageDown",     PcKey::Extended(kScanPgDn)},
    {"Insert",       PcKey::Extended(kScanIns)},
    {"Delete",       PcKey::Extended(kScanDel)},
    {"F1",           PcKey::Extended(kScanF1)},
    {"F2",           PcKey::Extended(kScanF2)},
    {"F3",           PcKey::Extended(kScanF3)},
    {"F4",           PcKey::Extended(kScanF4)},
    {"F5",           PcKey::Extended(kScanF5)},
    {"F6",           PcKey::Extended(kScanF6)},
    {"F7",           PcKey::Extended(kScanF7)},
    {"F8",           PcKey::Extended(kScanF8)},
    {"F9",           PcKey::Extended(kScanF9)},
    {"F10",          PcKey::Extended(kScanF10)},
};

struct KeypadKey {
  std::string_view code;
  char digit;        // with NumLock on
  PcKey navigation;  // with NumLock off
};

constexpr KeypadKey kKeypadKeys[] = {
    // code             digit  navigation
    {"Numpad0",         '0',   PcKey::Extended(kScanIns)},
    {"Numpad1",         '1',   PcKey::Extended(kScanEnd)},
    {"Numpad2",         '2',   PcKey::Extended(kScanDown)},
    {"Numpad3",         '3',   PcKey::Extended(kScanPgDn)},
    {"Numpad4",         '4',   PcKey::Extended(kScanLeft)},
    {"Numpad5",         '5',   PcKey::None()},
    {"Numpad6",         '6',   PcKey::Extended(kScanRight)},
    {"Numpad7",         '7',   PcKey::Extended(kScanHome)},
    {"Numpad8",         '8',   PcKey::Extended(kScanUp)},
    {"Numpad9",         '9',   PcKey::Extended(kScanPgUp)},
    {"NumpadDecimal",   '.',   PcKey::Extended(kScanDel)},
};

// The one code point of a UTF-8 text, or -1 when the text is not exactly
// one well-formed character.
long SingleCodePoint(std::string_view text) {
  if (text.empty()) return -1;
  size_t at = 0;
  const long code_point = NextUtf8CodePoint(text, at);
  return at == text.size() ? code_point : -1;
}

const NamedKey* FindNamedKey(std::string_view key) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.name == key) return &named;
  }
  return nullptr;
}

const KeypadKey* FindKeypadKey(std::string_view code) {
  for (const KeypadKey& keypad : kKeypadKeys) {
    if (keypad.code == code) return &keypad;
  }
  return nullptr;
}

// Control characters are not typed as key values; 0 would read as no key.
PcKey CharacterKey(long code_point) {
  if (code_point < 0x20) return PcKey::None();
  const int byte = UnicodeToCp437(static_cast<char32_t>(code_point));
  if (byte <= 0) return PcKey::None();
  return PcKey::Character(static_cast<uint8_t>(byte));
}

// Systems differ on the keypad with Shift: some turn it the other way
// themselves, some do not, some have no NumLock. Without Shift the key value
// is the system's answer; with Shift, NumLock's state decides, as on a PC.
PcKey KeypadPcKey(const KeypadKey& keypad, std::string_view key, bool shift, bool num_lock) {
  const long code_point = SingleCodePoint(key);
  const bool typed = code_point >= 0x20;
  bool digits;
  if (shift) {
    digits = !num_lock;
  } else if (typed) {
    digits = true;
  } else if (FindNamedKey(key) != nullptr) {
    digits = false;
  } else {
    digits = num_lock;
  }
  if (!digits) return keypad.navigation;
  // The character the system typed (a decimal comma in some layouts), else
  // the key's own digit.
  return CharacterKey(typed ? code_point : keypad.digit);
}

}  // namespace

PcKey PcKeyForBrowserKey(const BrowserKey& event) {
  const long code_point = SingleCodePoint(event.key);
  const bool alt_graph = event.ctrl && event.alt && !event.meta && code_point >= 0;
  if ((event.ctrl || event.alt || event.meta) && !alt_graph) return PcKey::None();
  if (const KeypadKey* keypad = FindKeypadKey(event.code); keypad != nullptr && !alt_graph) {
    return KeypadPcKey(*keypad, event.key, event.shift, event.num_lock);
  }
  if (code_point >= 0) return CharacterKey(code_point);
  const NamedKey* named = FindNamedKey(event.key);
  if (named == nullptr) return PcKey::None();
  return named->key;
}
