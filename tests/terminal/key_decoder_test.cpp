// Key bytes typed on a terminal, through ncurses in keypad mode on a
// pseudo-terminal and the key decoder, to the PC's key bytes.
#include <gtest/gtest.h>

#include <curses.h>

#include <cctype>

#include <string>
#include <vector>

#include "frontends/terminal/key_decoder.h"
#include "pty_curses.h"

namespace {

using Bytes = std::vector<int>;

// A key no case types: it follows every case's bytes, so that the case's
// keys are all in once it arrives, without waiting for the input to go quiet.
constexpr char kEndMark = '~';

struct KeyCase;

// Types bytes on the master side and decodes what ncurses reads.
class KeysOnPty : public PtyCurses, public ::testing::WithParamInterface<KeyCase> {
 protected:
  // Types the bytes, then the end mark, and returns what the decoder makes
  // of everything before the mark.
  Bytes Type(const std::string& typed) {
    const std::string with_mark = typed + kEndMark;
    EXPECT_EQ(write(master_, with_mark.data(), with_mark.size()),
              static_cast<ssize_t>(with_mark.size()));
    Bytes keys;
    while (keys.empty() || keys.back() != kEndMark) {
      TerminalOutput(0);  // what ncurses writes is of no interest here
      pollfd fd{fileno(in_), POLLIN, 0};
      if (poll(&fd, 1, 5000) <= 0) {
        ADD_FAILURE() << "the end mark never came";
        return keys;
      }
      for (int code = getch(); code != ERR; code = getch()) {
        const DecodedKey key = decoder_.Decode(code);
        for (int i = 0; i < key.count; ++i) keys.push_back(key.bytes[i]);
      }
    }
    keys.pop_back();
    return keys;
  }

  KeyDecoder decoder_;
};

struct KeyCase {
  const char* name;
  std::string typed;
  Bytes expected;
};

const KeyCase kKeyCases[] = {
    // name                 typed                     PC bytes
    {"up, application",     "\033OA",                 {0, 72}},
    {"up, normal",          "\033[A",                 {0, 72}},
    {"down",                "\033[B",                 {0, 80}},
    {"right",               "\033OC",                 {0, 77}},
    {"left",                "\033[D",                 {0, 75}},
    {"home, xterm",         "\033OH",                 {0, 71}},
    {"home, normal",        "\033[H",                 {0, 71}},
    {"home, vt220",         "\033[1~",                {0, 71}},
    {"end, xterm",          "\033OF",                 {0, 79}},
    {"end, vt220",          "\033[4~",                {0, 79}},
    {"page up",             "\033[5~",                {0, 73}},
    {"page down",           "\033[6~",                {0, 81}},
    {"insert",              "\033[2~",                {0, 82}},
    {"delete",              "\033[3~",                {0, 83}},
    {"F1",                  "\033OP",                 {0, 59}},
    {"F1, vt220",           "\033[11~",               {0, 59}},
    {"F1, console",         "\033[[A",                {0, 59}},
    {"F4",                  "\033OS",                 {0, 62}},
    {"F5",                  "\033[15~",               {0, 63}},
    {"F6",                  "\033[17~",               {0, 64}},
    {"F10",                 "\033[21~",               {0, 68}},
    {"keypad enter",        "\033OM",                 {13}},
    {"keypad 1",            "\033Oq",                 {'1'}},
    {"keypad 7",            "\033Ow",                 {'7'}},
    {"keypad plus",         "\033Ok",                 {'+'}},
    // keys the PC has no code for give nothing, whatever code ncurses
    // gave their sequence
    {"ctrl right",          "\033[1;5C",              {}},
    {"ctrl up",             "\033[1;5A",              {}},
    {"ctrl delete",         "\033[3;5~",              {}},
    {"ctrl page up",        "\033[5;5~",              {}},
    {"shift F1",            "\033[1;2P",              {}},
    {"lone ESC",            "\033",                   {27}},
    {"enter as CR",         "\r",                     {13}},
    {"enter as LF",         "\n",                     {13}},
    {"backspace as DEL",    "\x7f",                   {8}},
    {"backspace as BS",     "\x08",                   {8}},
    {"letters as typed",    "aZ5",                    {'a', 'Z', '5'}},
    {"keys in a row",       "x\033OAy",               {'x', 0, 72, 'y'}},
    {"UTF-8 e acute",       "\xc3\xa9",               {0x82}},
    {"UTF-8 smiley",        "\xe2\x98\xba",           {0x01}},
    {"UTF-8 full block",    "\xe2\x96\x88",           {0xDB}},
    {"UTF-8 not in 437",    "\xe2\x82\xac",           {}},
    {"stray byte",          "\xff" "a",               {'a'}},
    {"broken off",          "\xc3(",                  {'('}},
    {"overlong slash",      "\xc0\xaf" "b",           {'b'}},
    {"surrogate",           "\xed\xa0\x80" "c",       {'c'}},
    {"past U+10FFFF",       "\xf4\x90\x80\x80" "d",   {'d'}},
    {"broken off by a lead", "\xe2\x98\xc3\xa9",      {0x82}},
    {"broken off by Enter", "\xc3\r",                 {13}},
};

void PrintTo(const KeyCase& key_case, std::ostream* out) { *out << key_case.name; }

TEST_P(KeysOnPty, DecodesWhatTerminalsSend) {
  EXPECT_EQ(Type(GetParam().typed), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeysOnPty, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& row) {
                           std::string name;
                           for (const char* c = row.param.name; *c != '\0'; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

TEST(KeyDecoder, CtrlLRedrawsInsteadOfTyping) {
  KeyDecoder decoder;
  const DecodedKey key = decoder.Decode(0x0C);
  EXPECT_TRUE(key.redraw);
  EXPECT_EQ(key.count, 0);
}

TEST(KeyDecoder, KeyCodeCutsShortAPendingCharacter) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.Decode(0xE2).count, 0);
  const DecodedKey up = decoder.Decode(KEY_UP);
  ASSERT_EQ(up.count, 2);
  EXPECT_EQ(up.bytes[1], 72);
  // The continuation bytes that follow belong to no character.
  EXPECT_EQ(decoder.Decode(0x98).count, 0);
  EXPECT_EQ(decoder.Decode('q').bytes[0], 'q');
}

}  // namespace
