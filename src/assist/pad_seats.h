// Game pads at the table: each pad takes a seat in the order pads are
// connected (the lowest free seat of four), and its controls hold the keys
// they stand for in the scene on screen, each control its own holder, until
// let go or the pad is lost.
#pragma once

#include <cstdint>
#include <string>

#include "assist/pad_controls.h"
#include "assist/pad_stick.h"
#include "assist/screen_scene.h"
#include "pc/input/held_keys.h"

class PadSeats {
 public:
  static constexpr int kMaxPads = 8;
  static constexpr int kSeats = 4;
  // Holders of the pads' keys, clear of the page's pointer ids (small
  // non-negative numbers): kHolderBase + pad slot * 32 + control.
  static constexpr int kHolderBase = 1 << 20;
  static int Holder(int slot, PadControl control) {
    return kHolderBase + slot * 32 + static_cast<int>(control);
  }

  // The pads' keys go to `keys` (the real-time core). On a device of an
  // online game (`room_seat` 0 or more) every pad plays the device's seat;
  // -1 off line.
  explicit PadSeats(HeldKeySink& keys, int room_seat = -1);

  // A pad connected, by the machine's own id for it (SDL's instance id, the
  // page's gamepad index); one already known, or one more than kMaxPads,
  // changes nothing.
  void Connected(int pad);
  // A pad gone: its held keys released, its seat taken by the first pad
  // connected of those without one.
  void Lost(int pad);
  // A button pressed or let go.
  void Button(int pad, PadControl control, bool down, const Scene& scene);
  // The left stick moved to x (left -1 to right 1), y (up -1 to down 1).
  void Stick(int pad, float x, float y, const Scene& scene);
  // Every held key let go, as when the window loses the focus.
  void ReleaseAll();
  // A device of an online game holds one seat of the room: every pad on it
  // plays that seat (0: the device watches, and its pads play none).
  void PlayOneSeat(int seat) { one_seat_ = seat; }

  // The pad's seat, 1 to 4, or 0 when it has none or is not known.
  int SeatOf(int pad) const;
  int PadCount() const;

 private:
  struct Pad {
    bool used = false;
    int id = 0;
    int seat = 0;
    uint64_t order = 0;  // when it was connected
    uint32_t held = 0;   // one bit a control
    PadStick stick;
  };

  Pad* Find(int pad);
  const Pad* Find(int pad) const;
  int Slot(const Pad& pad) const { return static_cast<int>(&pad - pads_); }
  void Press(Pad& pad, PadControl control, const Scene& scene);
  void Release(Pad& pad, PadControl control);
  void ReleaseHeld(Pad& pad);

  HeldKeySink& keys_;
  Pad pads_[kMaxPads];
  uint64_t connections_ = 0;
  int one_seat_ = -1;  // the device's one seat, or -1: seats by the pads' order
};
