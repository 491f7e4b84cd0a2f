// Any stream of terminal input through the key decoder gives only PC key
// bytes: a character byte other than 0, or 0 and a PC scan code. Typed bytes
// are checked against a reference built from the well-formed UTF-8 table and
// code page 437's pictures; ncurses' key codes by the shape of what they give.
// ncurses itself (escape sequences to key codes) is not run here: the input
// is read twice, as terminal bytes and as the int codes wgetch may return.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "frontends/terminal/key_decoder.h"
#include "pc/text/cp437.h"
#include "pc_key_checks.h"

namespace {

void RequireDecodedKey(const DecodedKey& key) {
  RequirePcKey(key);
  if (key.redraw || key.resize) Require(key.count == 0);
}

// What a typed byte should give, one byte at a time: UTF-8 as the Unicode
// table of well-formed sequences has it, each character as the code page
// 437 byte whose picture it is; ill-formed bytes give nothing.
class ReferenceKeys {
 public:
  // The expected key byte, 0 for none; redraw for Ctrl-L.
  uint8_t Byte(uint8_t byte, bool& redraw) {
    redraw = false;
    if (needed_ > 0) {
      if (byte >= low_ && byte <= high_) {
        code_point_ = (code_point_ << 6) | (byte & 0x3F);
        low_ = 0x80;
        high_ = 0xBF;
        return --needed_ == 0 ? PictureByte(code_point_) : 0;
      }
      needed_ = 0;  // broken off: this byte starts afresh
    }
    if (byte < 0x80) {
      if (byte == '\r' || byte == '\n') return 13;
      if (byte == 0x7F) return 8;
      redraw = byte == 0x0C;
      return redraw ? 0 : byte;
    }
    low_ = 0x80;
    high_ = 0xBF;
    if (byte >= 0xC2 && byte <= 0xDF) {
      Lead(1, byte & 0x1F);
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      Lead(2, byte & 0x0F);
      if (byte == 0xE0) low_ = 0xA0;   // no overlong forms
      if (byte == 0xED) high_ = 0x9F;  // no surrogates
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      Lead(3, byte & 0x07);
      if (byte == 0xF0) low_ = 0x90;
      if (byte == 0xF4) high_ = 0x8F;  // nothing past U+10FFFF
    }
    return 0;
  }

  // A key code cuts short any character being typed.
  void KeyCode() { needed_ = 0; }

 private:
  void Lead(int continuation_bytes, char32_t bits) {
    needed_ = continuation_bytes;
    code_point_ = bits;
  }

  static uint8_t PictureByte(char32_t code_point) {
    if (code_point == U' ') return ' ';  // 0x00 shows as a blank too
    for (int byte = 1; byte < 256; ++byte) {
      if (Cp437ToUnicode(static_cast<uint8_t>(byte)) == code_point) return static_cast<uint8_t>(byte);
    }
    return 0;
  }

  int needed_ = 0;
  char32_t code_point_ = 0;
  uint8_t low_ = 0x80;
  uint8_t high_ = 0xBF;
};

void CheckCode(KeyDecoder& decoder, ReferenceKeys& reference, int code) {
  const DecodedKey key = decoder.Decode(code);
  RequireDecodedKey(key);
  if (code < 0 || code > 0xFF) {
    reference.KeyCode();
    Require(!key.redraw);
    return;
  }
  bool redraw = false;
  const uint8_t expected = reference.Byte(static_cast<uint8_t>(code), redraw);
  Require(key.redraw == redraw && !key.resize);
  Require(key.count == (expected != 0 ? 1 : 0));
  if (expected != 0) Require(key.bytes[0] == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // As bytes typed on the terminal.
  {
    KeyDecoder decoder;
    ReferenceKeys reference;
    for (size_t i = 0; i < size; ++i) CheckCode(decoder, reference, data[i]);
  }
  // As the codes wgetch hands over, two bytes each (signed, so that ERR
  // and other negative codes come too): bytes, ncurses' key codes, the
  // decoder's own codes for the keypad, and codes nobody defined.
  {
    KeyDecoder decoder;
    ReferenceKeys reference;
    for (size_t i = 0; i + 1 < size; i += 2) {
      const int code = static_cast<int16_t>(static_cast<uint16_t>(data[i] | data[i + 1] << 8));
      CheckCode(decoder, reference, code);
    }
  }
  return 0;
}
