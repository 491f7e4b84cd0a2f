// Keys as text, the way gurdo-sim's `type` lines and the page's buttons
// write them, and back.
#include "pc/text/key_text.h"

#include <cstdio>

#include "pc/pc_keys.h"
#include "pc/text/hex_digit.h"
#include "pc/text/shown_text.h"

namespace {

struct ExtendedKeyName {
  std::string_view name;
  uint8_t scan_code;
};

// Read both ways: ParseKeyText looks up the name, matching case exactly, and KeyText the scan
// code.
constexpr ExtendedKeyName kExtendedKeys[] = {
    {"up", kScanUp},     {"down", kScanDown}, {"left", kScanLeft}, {"right", kScanRight},
    {"home", kScanHome}, {"end", kScanEnd},   {"pgup", kScanPgUp}, {"pgdn", kScanPgDn},
    {"ins", kScanIns},   {"del", kScanDel},   {"f1", kScanF1},     {"f2", kScanF2},
    {"f3", kScanF3},     {"f4", kScanF4},     {"f5", kScanF5},     {"f6", kScanF6},
    {"f7", kScanF7},     {"f8", kScanF8},     {"f9", kScanF9},     {"f10", kScanF10},
};

}  // namespace

// Reads left to right and appends as it goes, so after a failure bytes still holds the keys read
// before the malformed part. On success error is left as it was.
bool ParseKeyText(std::string_view text, std::string& bytes, std::string& error) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      if (i + 1 >= text.size()) {
        error = "'\\' at the end of the line";
        return false;
      }
      const char e = text[++i];
      switch (e) {
        case 'e': bytes += '\x1B'; break;
        case 'r': bytes += '\r'; break;
        case 'b': bytes += '\b'; break;
        case 's': bytes += ' '; break;
        case '\\': bytes += '\\'; break;
        case 'x': {
          // A digit past the end of the text counts as -1, like a character that is no hex digit,
          // so both end in the same error.
          const int high = i + 1 < text.size() ? HexDigitValue(text[i + 1]) : -1;
          const int low = i + 2 < text.size() ? HexDigitValue(text[i + 2]) : -1;
          if (high < 0 || low < 0) {
            error = "'\\x' needs two hex digits";
            return false;
          }
          // For \x4B the digits 4 and 11 give 4 * 16 + 11 = 75.
          bytes += static_cast<char>(high * 16 + low);
          // Steps onto the second digit; the loop's own ++i then moves past it.
          i += 2;
          break;
        }
        default:
          // Built up in place: GCC 12's whole-program pass misreads the
          // concatenation here as an overflow.
          error = "unknown escape '\\";
          error += ShownText(std::string_view(&e, 1));
          error += '\'';
          return false;
      }
    } else if (c == '{') {
      const size_t close = text.find('}', i);
      if (close == std::string_view::npos) {
        error = "'{' without '}'";
        return false;
      }
      const std::string_view name = text.substr(i + 1, close - i - 1);
      bool known = false;
      for (const ExtendedKeyName& key : kExtendedKeys) {
        if (key.name == name) {
          // An extended key is two bytes, a zero and then its scan code; KeyText looks for the
          // same pair.
          bytes += '\0';
          bytes += static_cast<char>(key.scan_code);
          known = true;
        }
      }
      if (!known) {
        error = "unknown key {" + ShownText(name) + "}";
        return false;
      }
      // Leaves i on the closing brace, which the loop's ++i passes.
      i = close;
    } else {
      bytes += c;
    }
  }
  return true;
}

// Writes text that ParseKeyText turns back into the same bytes. A zero byte is tried first as the
// start of an extended key, and each other byte is written alone.
std::string KeyText(std::string_view bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t byte = static_cast<uint8_t>(bytes[i]);
    // A zero at the very end has no scan code after it and comes out as \x00.
    if (byte == 0 && i + 1 < bytes.size()) {
      const uint8_t scan_code = static_cast<uint8_t>(bytes[i + 1]);
      const ExtendedKeyName* named = nullptr;
      for (const ExtendedKeyName& key : kExtendedKeys) {
        if (key.scan_code == scan_code) named = &key;
      }
      // With no name for the code, the zero falls through to \x00 and the next byte is written by
      // itself in the next pass, so the pair still reads back unchanged.
      if (named != nullptr) {
        text += '{';
        text += named->name;
        text += '}';
        ++i;
        continue;
      }
    }
    switch (byte) {
      case 0x1B: text += "\\e"; continue;
      case '\r': text += "\\r"; continue;
      case '\b': text += "\\b"; continue;
      case ' ': text += "\\s"; continue;
      case '\\': text += "\\\\"; continue;
      default: break;
    }
    // An opening brace becomes \x7B, since ParseKeyText would take a plain one as the start of a
    // key name. A closing brace alone needs no escape.
    if (byte > ' ' && byte < 0x7F && byte != '{') {
      text += static_cast<char>(byte);
    } else {
      // Room for the backslash, the x, two digits and the ending zero.
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      text += escape;
    }
  }
  return text;
}
