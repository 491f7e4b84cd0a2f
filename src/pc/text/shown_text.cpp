// Quoting untrusted bytes: the escapes of gurdo-sim's `type` lines, and a cut.
#include "pc/text/shown_text.h"

#include <cstdint>
#include <cstdio>

namespace {

std::string ShownByte(uint8_t byte) {
  switch (byte) {
    case 0x1B: return "\\e";
    case '\r': return "\\r";
    case '\b': return "\\b";
    case '\\': return "\\\\";
    default: break;
  }
  // A space stays plain here, while KeyText writes it as \s.
  if (byte >= 0x20 && byte < 0x7F) return std::string(1, static_cast<char>(byte));
  char escape[5];
  std::snprintf(escape, sizeof escape, "\\x%02X", byte);
  return escape;
}

}  // namespace

std::string ShownText(std::string_view bytes) {
  std::string shown;
  for (const char c : bytes) {
    const std::string one = ShownByte(static_cast<uint8_t>(c));
    // Tested before adding, so no escape is split: after 78 characters a four-character \x00 would
    // make 82, and the cut comes there. The cut mark is not counted in the limit.
    if (shown.size() + one.size() > kShownTextChars) return shown + "... (cut)";
    shown += one;
  }
  return shown;
}
