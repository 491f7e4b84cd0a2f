// The key decoder and the keyboard's ncurses set-up. ncurses recognises the
// escape sequences; the decoder maps its key codes and assembles UTF-8.
#include "frontends/terminal/key_decoder.h"

#include <curses.h>

#include <string_view>

#include "pc/text/cp437.h"
#include "pc/text/utf8.h"

namespace {

constexpr uint8_t kRedrawByte = 12;  // Ctrl-L

// Our own key codes for keypad keys that stand for characters: a base plus
// the character. ncurses hands out the codes just past KEY_MAX to the
// terminal's extended keys (xterm's Ctrl-Right is one), so the base lies far
// above them, yet below the 16 bits a defined key code may take.
constexpr int kKeypadCharCodeBase = 0x4000;
constexpr int KeypadChar(char c) { return kKeypadCharCodeBase + c; }
static_assert(kKeypadCharCodeBase > KEY_MAX + 1000 && kKeypadCharCodeBase + 0x80 < 0x10000);

struct ExtendedKey {
  int curses_key;
  uint8_t scan_code;
};

constexpr ExtendedKey kExtendedKeys[] = {
    // ncurses key    PC scan code
    {KEY_HOME,      kScanHome},
    {KEY_UP,        kScanUp},
    {KEY_PPAGE,     kScanPgUp},
    {KEY_LEFT,      kScanLeft},
    {KEY_RIGHT,     kScanRight},
    {KEY_END,       kScanEnd},
    {KEY_DOWN,      kScanDown},
    {KEY_NPAGE,     kScanPgDn},
    {KEY_IC,        kScanIns},
    {KEY_DC,        kScanDel},
    {KEY_F(1),      kScanF1},
    {KEY_F(2),      kScanF2},
    {KEY_F(3),      kScanF3},
    {KEY_F(4),      kScanF4},
    {KEY_F(5),      kScanF5},
    {KEY_F(6),      kScanF6},
    {KEY_F(7),      kScanF7},
    {KEY_F(8),      kScanF8},
    {KEY_F(9),      kScanF9},
    {KEY_F(10),     kScanF10},
    {KEY_BTAB,      kScanBackTab},
    // keypad corners, where a terminal names them apart from digits
    {KEY_A1,        kScanHome},
    {KEY_A3,        kScanPgUp},
    {KEY_C1,        kScanEnd},
    {KEY_C3,        kScanPgDn},
};

struct ExtraSequence {
  const char* sequence;
  int code;
};

constexpr ExtraSequence kExtraSequences[] = {
    // sequence     key code
    // cursor keys in both modes, whatever terminfo says
    {"\033[A",      KEY_UP},
    {"\033[B",      KEY_DOWN},
    {"\033[C",      KEY_RIGHT},
    {"\033[D",      KEY_LEFT},
    {"\033OA",      KEY_UP},
    {"\033OB",      KEY_DOWN},
    {"\033OC",      KEY_RIGHT},
    {"\033OD",      KEY_LEFT},
    // the editing keys in their xterm, vt220 and rxvt forms
    {"\033[H",      KEY_HOME},
    {"\033[F",      KEY_END},
    {"\033OH",      KEY_HOME},
    {"\033OF",      KEY_END},
    {"\033[1~",     KEY_HOME},
    {"\033[4~",     KEY_END},
    {"\033[7~",     KEY_HOME},
    {"\033[8~",     KEY_END},
    {"\033[2~",     KEY_IC},
    {"\033[3~",     KEY_DC},
    {"\033[5~",     KEY_PPAGE},
    {"\033[6~",     KEY_NPAGE},
    // function keys: xterm, the older vt220 forms, the Linux console
    {"\033OP",      KEY_F(1)},
    {"\033OQ",      KEY_F(2)},
    {"\033OR",      KEY_F(3)},
    {"\033OS",      KEY_F(4)},
    {"\033[11~",    KEY_F(1)},
    {"\033[12~",    KEY_F(2)},
    {"\033[13~",    KEY_F(3)},
    {"\033[14~",    KEY_F(4)},
    {"\033[15~",    KEY_F(5)},
    {"\033[17~",    KEY_F(6)},
    {"\033[18~",    KEY_F(7)},
    {"\033[19~",    KEY_F(8)},
    {"\033[20~",    KEY_F(9)},
    {"\033[21~",    KEY_F(10)},
    {"\033[[A",     KEY_F(1)},
    {"\033[[B",     KEY_F(2)},
    {"\033[[C",     KEY_F(3)},
    {"\033[[D",     KEY_F(4)},
    {"\033[[E",     KEY_F(5)},
    {"\033[Z",      KEY_BTAB},
    // the numeric keypad in application mode
    {"\033OM",      KEY_ENTER},
    {"\033Op",      KeypadChar('0')},
    {"\033Oq",      KeypadChar('1')},
    {"\033Or",      KeypadChar('2')},
    {"\033Os",      KeypadChar('3')},
    {"\033Ot",      KeypadChar('4')},
    {"\033Ou",      KeypadChar('5')},
    {"\033Ov",      KeypadChar('6')},
    {"\033Ow",      KeypadChar('7')},
    {"\033Ox",      KeypadChar('8')},
    {"\033Oy",      KeypadChar('9')},
    {"\033On",      KeypadChar('.')},
    {"\033Ok",      KeypadChar('+')},
    {"\033Om",      KeypadChar('-')},
    {"\033Oj",      KeypadChar('*')},
    {"\033Oo",      KeypadChar('/')},
    {"\033OX",      KeypadChar('=')},
};

DecodedKey NoKey() { return {PcKey::None()}; }

DecodedKey OneByte(uint8_t byte) { return {PcKey::Character(byte)}; }

DecodedKey Extended(uint8_t scan_code) { return {PcKey::Extended(scan_code)}; }

DecodedKey CharacterKey(char32_t code_point) {
  const int byte = UnicodeToCp437(code_point);
  if (byte <= 0) return NoKey();
  return OneByte(static_cast<uint8_t>(byte));
}

}  // namespace

DecodedKey KeyDecoder::Decode(int code) {
  if (code >= 0 && code <= 0xFF) return DecodeByte(static_cast<uint8_t>(code));
  // A key code cuts short any character still being assembled.
  pending_length_ = 0;
  if (code > kKeypadCharCodeBase && code < kKeypadCharCodeBase + 0x80) {
    return OneByte(static_cast<uint8_t>(code - kKeypadCharCodeBase));
  }
  switch (code) {
    case KEY_ENTER: return OneByte(kKeyEnter);
    case KEY_BACKSPACE: return OneByte(kKeyBackspace);
    case KEY_RESIZE: return {PcKey::None(), false, true};
    default: break;
  }
  for (const ExtendedKey& key : kExtendedKeys) {
    if (key.curses_key == code) return Extended(key.scan_code);
  }
  return NoKey();
}

DecodedKey KeyDecoder::DecodeByte(uint8_t byte) {
  if (pending_length_ == 0 && byte < 0x80) {
    switch (byte) {
      case 0x00: return NoKey();  // would read as an extended key's lead
      case '\r':
      case '\n': return OneByte(kKeyEnter);
      case 0x7F: return OneByte(kKeyBackspace);
      case kRedrawByte: return {PcKey::None(), true, false};
      default: return OneByte(byte);
    }
  }
  pending_[pending_length_++] = static_cast<char>(byte);
  const Utf8Read read = ReadUtf8(std::string_view(pending_, pending_length_));
  if (read.result == Utf8Result::kCutShort) return NoKey();
  const size_t taken = pending_length_;
  pending_length_ = 0;
  if (read.result == Utf8Result::kCharacter) return CharacterKey(read.code_point);
  // An ill-formed character is dropped; the byte that broke one off is
  // taken afresh.
  if (read.length < taken) return DecodeByte(byte);
  return NoKey();
}

void SetUpKeyboard() {
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  set_escdelay(25);
  for (const ExtraSequence& extra : kExtraSequences) define_key(extra.sequence, extra.code);
}
