// The keydown key names the program reads, and characters by their code
// page 437 byte.
#include "machine/browser/browser_keys.h"

#include "machine/frontend/cp437.h"

namespace {

struct NamedKey {
  std::string_view name;
  bool extended;  // 0 first, then the code
  uint8_t code;
};

// F11 and F12 stay with the browser (full screen, developer tools); Tab
// stays too, so the keyboard can still leave the page.
constexpr NamedKey kNamedKeys[] = {
    // name          extended  code
    {"Enter",        false,    13},
    {"Escape",       false,    27},
    {"Backspace",    false,    8},
    {"ArrowUp",      true,     72},
    {"ArrowLeft",    true,     75},
    {"ArrowRight",   true,     77},
    {"ArrowDown",    true,     80},
    {"Home",         true,     71},
    {"End",          true,     79},
    {"PageUp",       true,     73},
    {"PageDown",     true,     81},
    {"Insert",       true,     82},
    {"Delete",       true,     83},
    {"F1",           true,     59},
    {"F2",           true,     60},
    {"F3",           true,     61},
    {"F4",           true,     62},
    {"F5",           true,     63},
    {"F6",           true,     64},
    {"F7",           true,     65},
    {"F8",           true,     66},
    {"F9",           true,     67},
    {"F10",          true,     68},
};

struct KeypadKey {
  std::string_view code;
  char digit;        // with NumLock on
  uint8_t scan_code;  // with NumLock off, after a 0; 0: no key at all
};

constexpr KeypadKey kKeypadKeys[] = {
    // code             digit  scan code
    {"Numpad0",         '0',   82},  // Insert
    {"Numpad1",         '1',   79},  // End
    {"Numpad2",         '2',   80},  // Down
    {"Numpad3",         '3',   81},  // PageDown
    {"Numpad4",         '4',   75},  // Left
    {"Numpad5",         '5',   0},
    {"Numpad6",         '6',   77},  // Right
    {"Numpad7",         '7',   71},  // Home
    {"Numpad8",         '8',   72},  // Up
    {"Numpad9",         '9',   73},  // PageUp
    {"NumpadDecimal",   '.',   83},  // Delete
};

// The one code point of a UTF-8 text, or -1 when the text is not exactly
// one well-formed character.
long SingleCodePoint(std::string_view text) {
  if (text.empty()) return -1;
  const auto lead = static_cast<uint8_t>(text[0]);
  size_t length;
  char32_t code_point;
  char32_t lowest;
  if (lead < 0x80) {
    length = 1, code_point = lead, lowest = 0;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, code_point = lead & 0x1Fu, lowest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code_point = lead & 0x0Fu, lowest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code_point = lead & 0x07u, lowest = 0x10000;
  } else {
    return -1;
  }
  if (text.size() != length) return -1;
  for (size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if ((byte & 0xC0) != 0x80) return -1;
    code_point = code_point << 6 | (byte & 0x3Fu);
  }
  if (code_point < lowest || code_point > 0x10FFFF) return -1;
  return static_cast<long>(code_point);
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
  if (code_point < 0x20) return {{0, 0}, 0};
  const int byte = UnicodeToCp437(static_cast<char32_t>(code_point));
  if (byte <= 0) return {{0, 0}, 0};
  return {{static_cast<uint8_t>(byte), 0}, 1};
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
  if (!digits) {
    if (keypad.scan_code == 0) return {{0, 0}, 0};
    return {{0, keypad.scan_code}, 2};
  }
  // The character the system typed (a decimal comma in some layouts), else
  // the key's own digit.
  return CharacterKey(typed ? code_point : keypad.digit);
}

}  // namespace

PcKey PcKeyForBrowserKey(const BrowserKey& event) {
  const long code_point = SingleCodePoint(event.key);
  const bool alt_graph = event.ctrl && event.alt && !event.meta && code_point >= 0;
  if ((event.ctrl || event.alt || event.meta) && !alt_graph) return {{0, 0}, 0};
  if (const KeypadKey* keypad = FindKeypadKey(event.code); keypad != nullptr && !alt_graph) {
    return KeypadPcKey(*keypad, event.key, event.shift, event.num_lock);
  }
  if (code_point >= 0) return CharacterKey(code_point);
  const NamedKey* named = FindNamedKey(event.key);
  if (named == nullptr) return {{0, 0}, 0};
  if (named->extended) return {{0, named->code}, 2};
  return {{named->code, 0}, 1};
}
