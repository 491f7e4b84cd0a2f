// A game pad's controls as the machines name them: the buttons in the order
// of SDL's game controller buttons, then the left stick's four directions;
// and the page's standard Gamepad mapping in these names.
#pragma once

#include <cstdint>

enum class PadControl : uint8_t {
  kA, kB, kX, kY, kBack, kGuide, kStart, kLeftStick, kRightStick,
  kLeftShoulder, kRightShoulder, kUp, kDown, kLeft, kRight,
  // The left stick past its dead zone.
  kStickUp, kStickDown, kStickLeft, kStickRight,
  kNone,
};

inline constexpr int kPadButtonCount = 15;  // kA .. kRight, as SDL counts them
inline constexpr int kPadControlCount = 19;  // the buttons and the stick's directions

// The standard Gamepad mapping's buttons, by index: the four face buttons,
// the shoulders and triggers, Back, Start, the sticks pressed, the D-pad,
// the middle button. The triggers stand for nothing.
inline constexpr PadControl kStandardButtons[] = {
    PadControl::kA,          PadControl::kB,          PadControl::kX,         PadControl::kY,
    PadControl::kLeftShoulder, PadControl::kRightShoulder, PadControl::kNone, PadControl::kNone,
    PadControl::kBack,       PadControl::kStart,      PadControl::kLeftStick, PadControl::kRightStick,
    PadControl::kUp,         PadControl::kDown,       PadControl::kLeft,      PadControl::kRight,
    PadControl::kGuide,
};
inline constexpr int kStandardButtonCount = sizeof kStandardButtons / sizeof kStandardButtons[0];
static_assert(kStandardButtonCount == 17);

inline PadControl StandardButton(int index) {
  return index >= 0 && index < kStandardButtonCount ? kStandardButtons[index] : PadControl::kNone;
}
