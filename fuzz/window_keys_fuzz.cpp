// Any SDL key-down event and any text event give the window's program PC
// key bytes only: a key-down's printable characters nothing (they come as
// text), a text's characters their code page 437 bytes, others dropped.
#include <cstddef>
#include <cstdint>
#include <string>

#include "machine/frontend/cp437.h"
#include "machine/window/window_keys.h"
#include "pc_key_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  // A key code (4 bytes), the modifiers (2), and the rest a text event.
  const auto key = static_cast<SDL_Keycode>(uint32_t{data[0]} | uint32_t{data[1]} << 8 |
                                            uint32_t{data[2]} << 16 | uint32_t{data[3]} << 24);
  const auto modifiers = static_cast<uint16_t>(data[4] | data[5] << 8);
  const KeyDownResult down = TranslateKeyDown(key, modifiers);
  RequirePcKeyBytes(down.bytes, down.count);
  if (down.action == WindowKeyAction::kToggleFullScreen) Require(down.count == 0);
  if (modifiers == 0 && key >= 0x20 && key < 0x7F) Require(down.count == 0);

  // SDL's text is NUL-terminated: the text ends at the first NUL.
  const std::string text(reinterpret_cast<const char*>(data + 6), size - 6);
  const std::string typed = TranslateText(text.c_str());
  const std::string_view event(text.c_str());
  for (const char c : typed) Require(c != '\0');
  Require(typed.size() <= event.size());
  if (IsWellFormedUtf8(event)) {
    std::string expected;
    for (size_t at = 0; at < event.size();) {
      const long code_point = NextCodePoint(event, at);
      const int byte = code_point >= 0x20 ? UnicodeToCp437(static_cast<char32_t>(code_point)) : -1;
      if (byte > 0) expected += static_cast<char>(byte);
    }
    Require(typed == expected);
  }
  return 0;
}
