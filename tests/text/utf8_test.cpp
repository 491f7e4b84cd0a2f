// Strict UTF-8: what makes a character, and how far each ill-formed start
// reaches, so that the byte that broke it is read afresh.
#include "pc/text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr Utf8Result kChar = Utf8Result::kCharacter;
constexpr Utf8Result kBad = Utf8Result::kIllFormed;
constexpr Utf8Result kCut = Utf8Result::kCutShort;

TEST(Utf8, ReadsOneCharacterAtTheStart) {
  const struct {
    const char* what;
    std::string_view text;
    Utf8Result result;
    char32_t code_point;
    size_t length;
  } cases[] = {
      // what                              text                  result  code point  length
      {"ASCII",                            "a",                  kChar,  U'a',       1},
      {"NUL is a character",               {"\0", 1},            kChar,  0,          1},
      {"only the first character",         "ab",                 kChar,  U'a',       1},
      {"two bytes, the lowest",            "\xC2\x80",           kChar,  0x80,       2},
      {"two bytes, e acute",               "\xC3\xA9",           kChar,  0xE9,       2},
      {"two bytes, the highest",           "\xDF\xBF",           kChar,  0x7FF,      2},
      {"three bytes, the lowest",          "\xE0\xA0\x80",       kChar,  0x800,      3},
      {"three bytes, the smiley",          "\xE2\x98\xBA",       kChar,  0x263A,     3},
      {"three bytes, just below U+D800",   "\xED\x9F\xBF",       kChar,  0xD7FF,     3},
      {"three bytes, just past U+DFFF",    "\xEE\x80\x80",       kChar,  0xE000,     3},
      {"three bytes, the highest",         "\xEF\xBF\xBF",       kChar,  0xFFFF,     3},
      {"four bytes, the lowest",           "\xF0\x90\x80\x80",   kChar,  0x10000,    4},
      {"four bytes, U+10FFFF",             "\xF4\x8F\xBF\xBF",   kChar,  0x10FFFF,   4},
      // overlong forms
      {"overlong slash, C0",               "\xC0\xAF",           kBad,   0,          1},
      {"overlong A, C1",                   "\xC1\x81",           kBad,   0,          1},
      {"overlong three bytes",             "\xE0\x81\x81",       kBad,   0,          1},
      {"overlong four bytes",              "\xF0\x8F\xBF\xBF",   kBad,   0,          1},
      // surrogates
      {"surrogate U+D800",                 "\xED\xA0\x80",       kBad,   0,          1},
      {"surrogate U+DFFF",                 "\xED\xBF\xBF",       kBad,   0,          1},
      // past U+10FFFF
      {"U+110000",                         "\xF4\x90\x80\x80",   kBad,   0,          1},
      {"lead F5",                          "\xF5\x80\x80\x80",   kBad,   0,          1},
      {"lead FF",                          "\xFF",               kBad,   0,          1},
      // stray continuation bytes
      {"stray 80",                         "\x80" "a",           kBad,   0,          1},
      {"stray BF",                         "\xBF",               kBad,   0,          1},
      // broken off: the breaking byte is not part of what was read
      {"broken off by ASCII",              "\xC3(",              kBad,   0,          1},
      {"broken off by a lead",             "\xE2\x98\xC3\xA9",   kBad,   0,          2},
      {"broken off at the last byte",      "\xF0\x9F\x98" "a",   kBad,   0,          3},
      // cut short: the text ends inside a character
      {"empty",                            "",                   kCut,   0,          0},
      {"a lone lead",                      "\xC3",               kCut,   0,          1},
      {"three bytes, one missing",         "\xE2\x98",           kCut,   0,          2},
      {"four bytes, one missing",          "\xF0\x9F\x98",       kCut,   0,          3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Utf8Read read = ReadUtf8(c.text);
    EXPECT_EQ(read.result, c.result);
    EXPECT_EQ(read.code_point, c.code_point);
    EXPECT_EQ(read.length, c.length);
  }
}

// A text read character by character: the ill-formed bytes give -1 each
// time they are met, and every well-formed character around them comes out.
TEST(Utf8, NextCodePointWalksATextPastWhatIsNoCharacter) {
  const std::string text = "a\xC3\xA9\xC0\xAF\xE2\x98\xC3\xA9\xED\xA0\x80z\xF0\x9F";
  std::vector<long> read;
  for (size_t at = 0; at < text.size();) read.push_back(NextUtf8CodePoint(text, at));
  const std::vector<long> expected = {'a', 0xE9, -1, -1, -1, 0xE9, -1, -1, -1, 'z', -1};
  EXPECT_EQ(read, expected);
}

}  // namespace
