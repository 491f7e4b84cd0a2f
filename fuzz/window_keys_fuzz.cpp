// Any SDL key-down event and any text event give the window's program PC
// key bytes only: a key-down's printable characters nothing (they come as
// text), a text's characters their code page 437 bytes, others dropped, and
// bytes of no well-formed character dropped too.
#include <cstddef>
#include <cstdint>
#include <string>

#include <string_view>
#include <vector>

#include "frontends/window/window_keys.h"
#include "pc/text/cp437.h"
#include "pc/text/utf8.h"
#include "pc_key_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  // A key code (4 bytes), the modifiers (2), and the rest a text event.
  const auto key = static_cast<SDL_Keycode>(uint32_t{data[0]} | uint32_t{data[1]} << 8 |
                                            uint32_t{data[2]} << 16 | uint32_t{data[3]} << 24);
  const auto modifiers = static_cast<uint16_t>(data[4] | data[5] << 8);
  const KeyDownResult down = TranslateKeyDown(key, modifiers);
  RequirePcKey(down);
  if (down.action == WindowKeyAction::kToggleFullScreen) Require(down.count == 0);
  if (modifiers == 0 && key >= 0x20 && key < 0x7F) Require(down.count == 0);

  // SDL's text is NUL-terminated: the text ends at the first NUL.
  const std::string text(reinterpret_cast<const char*>(data + 6), size - 6);
  const std::string typed = TranslateText(text.c_str());
  const std::string_view event(text.c_str());
  for (const char c : typed) Require(c != '\0');
  Require(typed.size() <= event.size());
  // Bytes of no well-formed character give nothing, and every character
  // around them comes through.
  std::string expected;
  for (size_t at = 0; at < event.size();) {
    const long code_point = NextCodePoint(event, at);
    const int byte = code_point >= 0x20 ? UnicodeToCp437(static_cast<char32_t>(code_point)) : -1;
    if (byte > 0) expected += static_cast<char>(byte);
  }
  Require(typed == expected);

  // The machines' UTF-8 reader finds the same characters as the reference,
  // whatever it makes of the bytes between them.
  std::vector<long> reference_points;
  std::vector<long> reader_points;
  for (size_t at = 0; at < event.size();) {
    if (const long code_point = NextCodePoint(event, at); code_point >= 0) {
      reference_points.push_back(code_point);
    }
  }
  for (size_t at = 0; at < event.size();) {
    const size_t before = at;
    if (const long code_point = NextUtf8CodePoint(event, at); code_point >= 0) {
      reader_points.push_back(code_point);
    }
    Require(at > before && at <= event.size());
  }
  Require(reader_points == reference_points);
  return 0;
}
