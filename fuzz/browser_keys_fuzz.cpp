// Any keydown event of the page gives PC key bytes or nothing: a key with
// Ctrl, Alt or Meta stays with the browser unless it is a character typed
// with Ctrl and Alt (AltGr), and a character gives its code page 437 byte.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "frontends/page/browser_keys.h"
#include "pc/text/cp437.h"
#include "pc_key_checks.h"

// Physical keys the decoder treats apart (the keypad) and a few it does not.
constexpr std::string_view kCodes[] = {
    "",        "KeyA",    "Digit2",  "Numpad0", "Numpad1", "Numpad2",      "Numpad3",
    "Numpad4", "Numpad5", "Numpad6", "Numpad7", "Numpad8", "Numpad9",      "NumpadDecimal",
    "Enter",   "Escape",  "Space",   "ArrowUp", "Home",    "NumpadEnter",  "Backspace",
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The modifiers in the first byte, the physical key in the second, the
  // key value after them.
  BrowserKey event;
  event.ctrl = (data[0] & 1) != 0;
  event.alt = (data[0] & 2) != 0;
  event.meta = (data[0] & 4) != 0;
  event.shift = (data[0] & 8) != 0;
  event.num_lock = (data[0] & 16) != 0;
  event.code = kCodes[data[1] % std::size(kCodes)];
  event.key = std::string_view(reinterpret_cast<const char*>(data + 2), size - 2);
  const PcKey pc = PcKeyForBrowserKey(event);
  RequirePcKey(pc);

  const bool ctrl = event.ctrl;
  const bool alt = event.alt;
  const bool meta = event.meta;
  const std::string_view key = event.key;
  size_t at = 0;
  const long code_point = key.empty() ? -1 : NextCodePoint(key, at);
  const bool one_character = code_point >= 0 && at == key.size();
  const bool alt_graph = ctrl && alt && !meta && one_character;
  if ((ctrl || alt || meta) && !alt_graph) Require(pc.count == 0);
  // The keypad's keys follow the PC's own rule; every other character
  // gives its code page 437 byte.
  const bool keypad = event.code.substr(0, 6) == "Numpad";
  if (!keypad && one_character && code_point >= 0x20 && (!(ctrl || alt || meta) || alt_graph)) {
    const int byte = UnicodeToCp437(static_cast<char32_t>(code_point));
    if (byte > 0) {
      Require(pc.count == 1 && pc.bytes[0] == byte);
    } else {
      Require(pc.count == 0);
    }
  }
  return 0;
}
