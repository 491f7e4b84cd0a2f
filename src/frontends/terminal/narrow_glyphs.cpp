// The table behind Cp437ToNarrow: ASCII stand-ins for the bytes outside
// printable ASCII, and the alternate-set letters that replace them where the
// terminal has a line, corner, block or symbol of its own. Where terminfo
// lacks one, ncurses draws its own ASCII fallback ('+', '-', '|', '#').
#include "frontends/terminal/narrow_glyphs.h"

#include <string_view>

namespace {

// Stand-ins for 0x00..0x1F (the smileys as 'o' and 'O', arrows as their
// direction) and for 0x7F..0xFF (letters without their accents, Greek as
// the nearest Latin letter).
constexpr std::string_view kLowStandIns = " oOv+++*#o#dqJJ*><|!PS_|^v><L-^v";
constexpr std::string_view kHighStandIns =
    "^"                  // 0x7F
    "CueaaaaceeeiiiAAE"  // 0x80..0x90
    "aAooouuyOUcLYPf"    // 0x91..0x9F
    "aiounNao?--%%!<>"   // 0xA0..0xAF
    "###||||++||+++++"   // 0xB0..0xBF
    "+++++-+||++=+=+="   // 0xC0..0xCF
    "+++++++++++#_[]^"   // 0xD0..0xDF
    "aBGpSsutFTWd8fen"   // 0xE0..0xEF
    "=+><()/~o..vn2# ";  // 0xF0..0xFF
static_assert(kLowStandIns.size() == 0x20);
static_assert(kHighStandIns.size() == 0x81);

struct Alternate {
  uint8_t byte;
  char letter;
};

// The terminal's own characters: single and double lines alike as its
// single lines.
constexpr Alternate kAlternates[] = {
    // arrows and symbols
    {0x04, '`'}, {0x07, '~'}, {0x18, '-'}, {0x19, '.'}, {0x1A, '+'}, {0x1B, ','},
    {0x9C, '}'}, {0xE3, '{'}, {0xF1, 'g'}, {0xF2, 'z'}, {0xF3, 'y'}, {0xF8, 'f'},
    // shades and the full block
    {0xB0, 'h'}, {0xB1, 'a'}, {0xB2, 'a'}, {0xDB, '0'},
    // vertical lines and the tees on them
    {0xB3, 'x'}, {0xBA, 'x'}, {0xB4, 'u'}, {0xB5, 'u'}, {0xB6, 'u'}, {0xB9, 'u'},
    {0xC3, 't'}, {0xC6, 't'}, {0xC7, 't'}, {0xCC, 't'},
    // horizontal lines and the tees on them
    {0xC4, 'q'}, {0xCD, 'q'}, {0xC1, 'v'}, {0xCA, 'v'}, {0xCF, 'v'}, {0xD0, 'v'},
    {0xC2, 'w'}, {0xCB, 'w'}, {0xD1, 'w'}, {0xD2, 'w'},
    // corners and crossings
    {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'}, {0xD6, 'l'},
    {0xBF, 'k'}, {0xBB, 'k'}, {0xB7, 'k'}, {0xB8, 'k'},
    {0xC0, 'm'}, {0xC8, 'm'}, {0xD3, 'm'}, {0xD4, 'm'},
    {0xD9, 'j'}, {0xBC, 'j'}, {0xBD, 'j'}, {0xBE, 'j'},
    {0xC5, 'n'}, {0xCE, 'n'}, {0xD7, 'n'}, {0xD8, 'n'},
};

}  // namespace

NarrowGlyph Cp437ToNarrow(uint8_t byte) {
  for (const Alternate& alternate : kAlternates) {
    if (alternate.byte == byte) return {true, alternate.letter};
  }
  if (byte < 0x20) return {false, kLowStandIns[byte]};
  if (byte < 0x7F) return {false, static_cast<char>(byte)};
  return {false, kHighStandIns[byte - 0x7F]};
}
