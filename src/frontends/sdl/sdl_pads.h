// Game pads through SDL2's game controller API, for the window and the
// terminal: pads plugged in take seats (pad_seats.h), their buttons and
// left stick hold keys in the real-time core. SDL's own joystick polling is
// off; a watcher thread (pad_watcher.h) says when to look, so that without
// a pad nothing wakes, and with pads a look comes when they report.
// SDL_GAMECONTROLLERCONFIG is honoured, and a mappings file:
// SDL_GAMECONTROLLERCONFIG_FILE, or else ~/.config/gurdo/gamecontrollerdb.txt.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "assist/pad_seats.h"
#include "frontends/sdl/pad_watcher.h"
#include "frontends/sdl/virtual_pads.h"

class SdlPads {
 public:
  // How the watcher wakes the program: an SDL event in the window's loop,
  // or only WakeFd() for a machine that sleeps in poll(2).
  enum class Waking { kSdlEvent, kFdOnly };

  // The pads' keys go to `keys`; on a device of an online game
  // (`room_seat` 0 or more) every pad plays the device's seat.
  SdlPads(HeldKeySink& keys, int room_seat);
  ~SdlPads();
  SdlPads(const SdlPads&) = delete;
  SdlPads& operator=(const SdlPads&) = delete;

  // Starts SDL's game controllers and the watcher; false (and no pads) when
  // SDL has none. The tests' hook GURDO_TEST_PADS names a FIFO whose lines
  // drive SDL virtual pads (virtual_pads.h).
  bool Start(Waking waking);
  void Stop();

  // Readable when the pads are to be looked at (Update); -1 before Start.
  int WakeFd() const { return wake_fd_; }
  // On the program's thread: the tests' script lines applied and SDL's
  // pads brought up to date, which queues their events.
  void Update();
  // An event from SDL's queue: true when it was the pads' (handled, the
  // keys held in the scene of `screen`).
  bool HandleEvent(const SDL_Event& event, const uint8_t* screen);
  // For a machine without an SDL event loop: Update, then every event
  // waiting in SDL's queue handled.
  void UpdateAndHandleEvents(const uint8_t* screen);
  // Every pad's held keys let go (the window lost the focus).
  void ReleaseAll() { seats_.ReleaseAll(); }

 private:
  void Wake();
  void OpenNewPads();
  void Opened(int device_index);
  void Closed(SDL_JoystickID instance);
  void WatchOpenPads();

  PadSeats seats_;
  PadWatcher watcher_;
  VirtualPads virtual_pads_;
  bool started_ = false;
  Waking waking_ = Waking::kFdOnly;
  int wake_fd_ = -1;
  uint32_t wake_event_ = 0;
  std::atomic<bool> wake_pending_{false};
  struct OpenPad {
    SDL_GameController* controller;
    bool is_virtual;  // the tests': no device file
    float stick_x = 0.0f;  // the left stick as its events left it
    float stick_y = 0.0f;
  };
  std::map<SDL_JoystickID, OpenPad> open_;
};
