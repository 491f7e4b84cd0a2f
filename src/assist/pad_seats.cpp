// Pads to seats and their controls to held keys.
#include "assist/pad_seats.h"

#include "assist/pad_keys.h"

namespace {

// Keeps the pads in a fixed array of slots and turns their events into holds on a key sink.
// Connected fills a slot and Lost clears it; Button and Stick find the pad and go through Press
// and Release, which keep its held bits in step with the sink. Release goes by those bits and not
// by the scene, so a key pressed in one scene is still let go after the screen has changed.
uint32_t Bit(PadControl control) { return 1u << static_cast<int>(control); }

}  // namespace

PadSeats::PadSeats(HeldKeySink& keys, int room_seat) : keys_(keys) {
  if (room_seat >= 0) PlayOneSeat(room_seat);
}

PadSeats::Pad* PadSeats::Find(int pad) {
  for (Pad& known : pads_) {
    if (known.used && known.id == pad) return &known;
  }
  return nullptr;
}

const PadSeats::Pad* PadSeats::Find(int pad) const {
  for (const Pad& known : pads_) {
    if (known.used && known.id == pad) return &known;
  }
  return nullptr;
}

void PadSeats::Connected(int pad) {
  if (Find(pad) != nullptr) return;
  Pad* free_slot = nullptr;
  // Entry 0 takes the marks of the pads without a seat, and the search below starts at 1.
  bool seat_taken[kSeats + 1] = {};
  for (Pad& known : pads_) {
    if (known.used) {
      seat_taken[known.seat] = true;
    } else if (free_slot == nullptr) {
      free_slot = &known;
    }
  }
  if (free_slot == nullptr) return;
  *free_slot = Pad{};
  free_slot->used = true;
  free_slot->id = pad;
  free_slot->order = ++connections_;
  // With seats 1 and 3 taken the pad gets 2; with all four taken it keeps seat 0 and waits.
  for (int seat = 1; seat <= kSeats; ++seat) {
    if (!seat_taken[seat]) {
      free_slot->seat = seat;
      break;
    }
  }
}

void PadSeats::Lost(int pad) {
  Pad* lost = Find(pad);
  if (lost == nullptr) return;
  // Before the slot is cleared, since its held bits tell which holders to release.
  ReleaseHeld(*lost);
  const int seat = lost->seat;
  *lost = Pad{};
  if (seat == 0) return;
  Pad* first_waiting = nullptr;
  for (Pad& known : pads_) {
    // The order decides and not the slot, because a freed slot is filled again by a later pad.
    if (known.used && known.seat == 0 && (first_waiting == nullptr || known.order < first_waiting->order)) {
      first_waiting = &known;
    }
  }
  if (first_waiting != nullptr) first_waiting->seat = seat;
}

void PadSeats::Press(Pad& pad, PadControl control, const Scene& scene) {
  if ((pad.held & Bit(control)) != 0) return;
  const std::string keys = PadControlKeys(scene, one_seat_ >= 0 ? one_seat_ : pad.seat, control);
  // No bit is set for a control without keys, so letting it go later does nothing.
  if (keys.empty()) return;
  pad.held |= Bit(control);
  keys_.HoldKeys(Holder(Slot(pad), control), keys);
}

void PadSeats::Release(Pad& pad, PadControl control) {
  if ((pad.held & Bit(control)) == 0) return;
  pad.held &= ~Bit(control);
  keys_.ReleaseKeys(Holder(Slot(pad), control));
}

void PadSeats::ReleaseHeld(Pad& pad) {
  for (int control = 0; control < kPadControlCount; ++control) Release(pad, static_cast<PadControl>(control));
}

void PadSeats::Button(int pad, PadControl control, bool down, const Scene& scene) {
  Pad* known = Find(pad);
  // The stick's directions come only through Stick; they and kNone are refused here.
  if (known == nullptr || static_cast<int>(control) >= kPadButtonCount) return;
  if (down) {
    Press(*known, control, scene);
  } else {
    Release(*known, control);
  }
}

void PadSeats::Stick(int pad, float x, float y, const Scene& scene) {
  Pad* known = Find(pad);
  if (known == nullptr) return;
  const PadStick::Change change = known->stick.Move(x, y);
  // One move from left to right gives both changes, and the old direction goes first.
  if (change.released != PadControl::kNone) Release(*known, change.released);
  if (change.pressed != PadControl::kNone) Press(*known, change.pressed, scene);
}

void PadSeats::ReleaseAll() {
  for (Pad& known : pads_) {
    if (known.used) ReleaseHeld(known);
  }
}

int PadSeats::SeatOf(int pad) const {
  const Pad* known = Find(pad);
  return known != nullptr ? known->seat : 0;
}

int PadSeats::PadCount() const {
  int count = 0;
  for (const Pad& known : pads_) count += known.used ? 1 : 0;
  return count;
}
