// The stick's direction with a dead zone and hysteresis.
#include "assist/pad_stick.h"

#include <cmath>

namespace {

// How far the stick is pushed towards a direction: its axis, signed.
float Towards(PadControl direction, float x, float y) {
  switch (direction) {
    case PadControl::kStickUp: return -y;
    case PadControl::kStickDown: return y;
    case PadControl::kStickLeft: return -x;
    case PadControl::kStickRight: return x;
    default: return 0.0f;
  }
}

// The direction of the axis pushed furthest, when it is past kPressAt.
PadControl Pushed(float x, float y) {
  if (std::fabs(x) >= std::fabs(y)) {
    if (x >= PadStick::kPressAt) return PadControl::kStickRight;
    if (x <= -PadStick::kPressAt) return PadControl::kStickLeft;
  } else {
    if (y >= PadStick::kPressAt) return PadControl::kStickDown;
    if (y <= -PadStick::kPressAt) return PadControl::kStickUp;
  }
  return PadControl::kNone;
}

}  // namespace

PadStick::Change PadStick::Move(float x, float y) {
  Change change;
  if (held_ != PadControl::kNone) {
    if (Towards(held_, x, y) >= kReleaseAt) return change;
    change.released = held_;
    held_ = PadControl::kNone;
  }
  held_ = Pushed(x, y);
  change.pressed = held_;
  return change;
}
