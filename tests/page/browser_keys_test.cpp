// The page's keydown keys as the PC's key bytes: what the program reads, and
// what stays with the browser.
#include "frontends/page/browser_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

struct KeyCase {
  const char* key;
  bool ctrl, alt, meta;
  std::vector<int> bytes;  // empty: the browser keeps the key
};

std::vector<int> BytesOf(const PcKey& key) {
  return std::vector<int>(key.bytes, key.bytes + key.count);
}

TEST(BrowserKeys, TurnsKeydownIntoKeyBytes) {
  const KeyCase cases[] = {
      // key            ctrl   alt    meta   bytes
      {"a",             false, false, false, {'a'}},
      {"A",             false, false, false, {'A'}},
      {"7",             false, false, false, {'7'}},
      {" ",             false, false, false, {' '}},
      {"+",             false, false, false, {'+'}},
      {"{",             false, false, false, {'{'}},
      {"Enter",         false, false, false, {13}},
      {"Escape",        false, false, false, {27}},
      {"Backspace",     false, false, false, {8}},
      {"ArrowUp",       false, false, false, {0, 72}},
      {"ArrowLeft",     false, false, false, {0, 75}},
      {"ArrowRight",    false, false, false, {0, 77}},
      {"ArrowDown",     false, false, false, {0, 80}},
      {"Home",          false, false, false, {0, 71}},
      {"End",           false, false, false, {0, 79}},
      {"PageUp",        false, false, false, {0, 73}},
      {"PageDown",      false, false, false, {0, 81}},
      {"Insert",        false, false, false, {0, 82}},
      {"Delete",        false, false, false, {0, 83}},
      {"F1",            false, false, false, {0, 59}},
      {"F3",            false, false, false, {0, 61}},
      {"F9",            false, false, false, {0, 67}},
      {"F10",           false, false, false, {0, 68}},
      // Characters outside ASCII by their code page 437 byte.
      {"\xC3\xA9",      false, false, false, {0x82}},  // e acute
      {"\xC2\xA3",      false, false, false, {0x9C}},  // pound sign
      {"\xC3\x9F",      false, false, false, {0xE1}},  // sharp s
      // A character typed with AltGr (Ctrl and Alt together).
      {"@",             true,  true,  false, {'@'}},
      // The browser's own: shortcuts, focus, full screen, and what code
      // page 437 lacks.
      {"r",             true,  false, false, {}},
      {"w",             true,  false, false, {}},
      {"t",             true,  false, false, {}},
      {"R",             true,  false, false, {}},
      {"ArrowLeft",     false, true,  false, {}},
      {"c",             false, false, true,  {}},
      {"Enter",         true,  true,  false, {}},
      {"Tab",           false, false, false, {}},
      {"F11",           false, false, false, {}},
      {"F12",           false, false, false, {}},
      {"Shift",         false, false, false, {}},
      {"Control",       false, false, false, {}},
      {"Dead",          false, false, false, {}},
      {"Unidentified",  false, false, false, {}},
      {"\xE2\x82\xAC",  false, false, false, {}},  // euro sign
      {"",              false, false, false, {}},
      // Malformed or more than one character.
      {"ab",            false, false, false, {}},
      {"\xC3",          false, false, false, {}},
      {"\xC0\xA0",      false, false, false, {}},  // overlong space
      {"\xED\xA0\x80",  true,  true,  false, {}},  // a surrogate, with AltGr
      {"\xF4\x90\x80\x80", false, false, false, {}},  // past U+10FFFF
  };
  for (const KeyCase& c : cases) {
    const BrowserKey event{.key = c.key, .ctrl = c.ctrl, .alt = c.alt, .meta = c.meta};
    EXPECT_EQ(BytesOf(PcKeyForBrowserKey(event)), c.bytes)
        << "key \"" << c.key << "\" ctrl " << c.ctrl << " alt " << c.alt << " meta " << c.meta;
  }
}

// The keypad's digit keys as a PC gives them: digits with NumLock on, the
// cursor keys with it off, and Shift the other way; whatever the system made
// of the key value (some turn the keypad with Shift, some do not, and
// some have no NumLock).
TEST(BrowserKeys, TheKeypadFollowsThePc) {
  const struct {
    const char* code;
    std::string_view key;
    bool shift, num_lock;
    std::vector<int> bytes;
  } cases[] = {
      // code            key            shift  NumLock  bytes
      // The key value the system gives as a PC would.
      {"Numpad2",        "2",           false, true,    {'2'}},
      {"Numpad2",        "ArrowDown",   false, false,   {0, 80}},
      {"Numpad2",        "ArrowDown",   true,  true,    {0, 80}},
      {"Numpad2",        "2",           true,  false,   {'2'}},
      // Systems that do not turn the keypad with Shift, or give no cursor
      // key for it.
      {"Numpad2",        "ArrowDown",   true,  false,   {'2'}},
      {"Numpad2",        "2",           true,  true,    {0, 80}},
      {"Numpad2",        "Unidentified", true, true,    {0, 80}},
      {"Numpad2",        "Unidentified", false, true,   {'2'}},
      {"Numpad2",        "Unidentified", false, false,  {0, 80}},
      // Shift let go by the system itself before the cursor key.
      {"Numpad8",        "ArrowUp",     false, true,    {0, 72}},
      // No NumLock at all: the digits the system gives.
      {"Numpad7",        "7",           false, false,   {'7'}},
      // Every key of the pad, both ways.
      {"Numpad0",        "0",           false, true,    {'0'}},
      {"Numpad1",        "1",           false, true,    {'1'}},
      {"Numpad3",        "3",           false, true,    {'3'}},
      {"Numpad4",        "4",           false, true,    {'4'}},
      {"Numpad5",        "5",           false, true,    {'5'}},
      {"Numpad6",        "6",           false, true,    {'6'}},
      {"Numpad7",        "7",           false, true,    {'7'}},
      {"Numpad8",        "8",           false, true,    {'8'}},
      {"Numpad9",        "9",           false, true,    {'9'}},
      {"NumpadDecimal",  ".",           false, true,    {'.'}},
      {"Numpad0",        "Insert",      false, false,   {0, 82}},
      {"Numpad1",        "End",         false, false,   {0, 79}},
      {"Numpad3",        "PageDown",    false, false,   {0, 81}},
      {"Numpad4",        "ArrowLeft",   false, false,   {0, 75}},
      {"Numpad5",        "Clear",       false, false,   {}},
      {"Numpad6",        "ArrowRight",  false, false,   {0, 77}},
      {"Numpad7",        "Home",        false, false,   {0, 71}},
      {"Numpad8",        "ArrowUp",     false, false,   {0, 72}},
      {"Numpad9",        "PageUp",      false, false,   {0, 73}},
      {"NumpadDecimal",  "Delete",      false, false,   {0, 83}},
      {"Numpad0",        "Insert",      true,  false,   {'0'}},
      {"Numpad5",        "Clear",       true,  false,   {'5'}},
      {"Numpad5",        "5",           true,  true,    {}},
      {"Numpad9",        "9",           true,  true,    {0, 73}},
      {"NumpadDecimal",  "Delete",      true,  false,   {'.'}},
      {"NumpadDecimal",  ".",           true,  true,    {0, 83}},
      // A decimal comma where the layout types one; no character at all.
      {"NumpadDecimal",  ",",           false, true,    {','}},
      {"NumpadDecimal",  std::string_view("\0", 1), false, false, {0, 83}},
      // A key value that is no well-formed character tells nothing either.
      {"Numpad2",        "\xED\xA0\x80", false, false, {0, 80}},
      {"Numpad2",        "\xED\xA0\x80", false, true,  {'2'}},
      // The pad's other keys, and the same key values off the pad.
      {"NumpadEnter",    "Enter",       false, true,    {13}},
      {"NumpadAdd",      "+",           true,  false,   {'+'}},
      {"ArrowDown",      "ArrowDown",   true,  false,   {0, 80}},
      {"Digit2",         "2",           false, false,   {'2'}},
  };
  for (const auto& c : cases) {
    const BrowserKey event{.key = c.key, .code = c.code, .shift = c.shift, .num_lock = c.num_lock};
    EXPECT_EQ(BytesOf(PcKeyForBrowserKey(event)), c.bytes)
        << c.code << " \"" << c.key << "\" shift " << c.shift << " NumLock " << c.num_lock;
  }
  // Ctrl, Alt and Meta keep the keypad for the browser, as every other key.
  EXPECT_EQ(BytesOf(PcKeyForBrowserKey({.key = "2", .code = "Numpad2", .ctrl = true,
                                        .num_lock = true})),
            std::vector<int>{});
}

}  // namespace
