// UTF-8 read strictly, for the characters every front end is typed: only the
// well-formed sequences of the Unicode standard make a character.
#pragma once

#include <cstddef>
#include <string_view>

enum class Utf8Result {
  kCharacter,
  kIllFormed,  // an overlong form, a surrogate, a value past U+10FFFF, a
               // stray continuation byte or a character broken off
  kCutShort,   // the text ends inside what could still be a character
};

struct Utf8Read {
  Utf8Result result;
  char32_t code_point;  // the character's; 0 otherwise
  // The bytes read: the character's; for an ill-formed start, the bytes up
  // to the one that broke it (at least one), so that byte is read afresh;
  // for a text cut short, all of it.
  size_t length;
};

// The character at the start of text.
Utf8Read ReadUtf8(std::string_view text);

// The next character of text from `at` (below text.size()), moving `at` past
// the bytes read; -1 when they are no character.
long NextUtf8CodePoint(std::string_view text, size_t& at);
