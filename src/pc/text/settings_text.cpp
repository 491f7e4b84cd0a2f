// The `settings` line's argument: hex digits two a byte, or "none".
#include "pc/text/settings_text.h"

#include <utility>

#include "pc/text/hex_digit.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr std::string_view kNoFile = "none";

}  // namespace

std::string StartSettingsText(const std::optional<std::string>& bytes) {
  if (!bytes || bytes->empty()) return std::string(kNoFile);
  std::string text;
  // substr stops at the end of a shorter string, so 3 bytes give 6 digits and 20 bytes give 16.
  for (const char c : bytes->substr(0, kStartSettingsBytes)) {
    // Unsigned, so that bytes from 0x80 up cannot give a negative index: 0xA5 picks digits 10 and
    // 5, "A5".
    const auto byte = static_cast<unsigned char>(c);
    text += kHexDigits[byte >> 4];
    text += kHexDigits[byte & 0x0F];
  }
  return text;
}

bool ParseStartSettingsText(std::string_view text, std::optional<std::string>& bytes) {
  if (text == kNoFile) {
    bytes.reset();
    return true;
  }
  // The even length also keeps text[i + 1] below within the text.
  if (text.empty() || text.size() % 2 != 0 || text.size() > 2 * kStartSettingsBytes) return false;
  // Gathered aside, so a bad digit leaves the caller's bytes untouched.
  std::string read;
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = HexDigitValue(text[i]);
    const int low = HexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) return false;
    read += static_cast<char>(high << 4 | low);
  }
  bytes = std::move(read);
  return true;
}
