// A stick as four direction buttons: a direction is pressed once the stick
// is pushed past the dead zone, and let go only when it comes back well
// inside it, so a stick resting near the edge does not chatter.
#pragma once

#include "assist/pad_controls.h"

class PadStick {
 public:
  // Pushed this far (of 1) along one axis presses that direction; held, it
  // is let go below kReleaseAt along its own axis.
  static constexpr float kPressAt = 0.5f;
  static constexpr float kReleaseAt = 0.3f;

  struct Change {
    PadControl released = PadControl::kNone;
    PadControl pressed = PadControl::kNone;
  };

  // The stick moved to x (left -1 to right 1), y (up -1 to down 1).
  Change Move(float x, float y);
  PadControl Held() const { return held_; }

 private:
  PadControl held_ = PadControl::kNone;
};
