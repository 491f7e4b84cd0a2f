// The page's keydown keys as the PC's key bytes: what the program reads, and
// what stays with the browser.
#include "machine/browser/browser_keys.h"

#include <gtest/gtest.h>

#include <string>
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
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(BytesOf(PcKeyForBrowserKey(c.key, c.ctrl, c.alt, c.meta)), c.bytes)
        << "key \"" << c.key << "\" ctrl " << c.ctrl << " alt " << c.alt << " meta " << c.meta;
  }
}

}  // namespace
