// The controls each scene offers and the keys each one sends: the menu's
// (and the screens' between) arrows, Space, Enter and Esc; the calculator's
// keypad; a game's Esc and each playing seat's aim and fire; a question's
// Y and N. The page's touch buttons take their keys from here by name, and
// a game pad's buttons stand for these controls (pad_keys.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assist/screen_scene.h"

enum class Control : uint8_t {
  kUp, kDown, kLeft, kRight, kSpace, kEnter, kEsc,
  kDigit0, kDigit1, kDigit2, kDigit3, kDigit4, kDigit5, kDigit6, kDigit7, kDigit8, kDigit9,
  kPoint, kAdd, kSubtract, kMultiply, kDivide, kClear, kRubOut, kChangeSign, kReciprocal, kRoot,
  kAim, kFire,  // of one seat
  kYes, kNo,
  kNone,
};

// The key bytes, as a keyboard sends them, of `control` in `scene` (of
// `seat`, 1 to 4, for a seat's aim and fire); empty where the scene has no
// such control, or no such seat plays.
std::string ControlKeys(const Scene& scene, Control control, int seat = 0);

// A control of the scene by its name ("up", "7", "seat2.fire", ...) and its
// key bytes.
struct NamedControl {
  std::string name;
  std::string keys;
};

// Every control the scene offers, in the table's order, each seat's two
// after one another.
std::vector<NamedControl> SceneControls(const Scene& scene);
