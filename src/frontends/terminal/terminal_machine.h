// The terminal machine: the program on a real terminal (ncursesw on
// /dev/tty) with real sound and game pads (SDL2), over the real-time core.
#pragma once

#include <termios.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "frontends/sdl/sdl_pads.h"
#include "frontends/sdl/sdl_speaker.h"
#include "frontends/terminal/key_decoder.h"
#include "frontends/terminal/room_panel.h"
#include "frontends/terminal/screen_view.h"
#include "online/device/device_session.h"
#include "pc/input/stepped_input.h"
#include "pc/machine.h"
#include "pc/realtime/input_throttle.h"
#include "pc/realtime/realtime_core.h"
#include "pc/realtime/realtime_machine.h"
#include "pc/realtime/system_time.h"

// The controlling terminal, opened before the rest of the machine: the
// clock starts, and a recording is told where it begins, only once there is
// a terminal to play in; without one the process ends.
struct ControllingTerminal {
  ControllingTerminal();

  termios saved_settings{};
  int fd = -1;
};

class TerminalMachine : public RealTimeMachine, private CoreView, private CoreWaiter, private CoreEnding {
 public:
  // Opens the controlling terminal and the audio device; without a terminal
  // it says so on standard error and ends with exit code 2. With `stepped`
  // the run is recorded or played back: the clock and the keys change only
  // at idle points, one step at each. On a device of a game room
  // (`room`) the pads play the room's seat.
  explicit TerminalMachine(SteppedInput* stepped = nullptr, const DeviceSession* room = nullptr);
  ~TerminalMachine() override;

  void SetCursorShape(CursorShape shape) override;

 private:
  // The core's view, waiter and ending. Mode 7 shows the program's screen;
  // any other mode gives the terminal back as it was.
  void Update(bool blink_on) override;
  bool ShowsBlinkingCells() const override { return view_.ShowsBlinkingCells(); }
  void Show() override;
  void Hide() override;
  // Sleeps until wake_ns, a key or a signal's note.
  void SleepUntil(uint64_t wake_ns) override;
  void LookForKeys(bool now) override;
  // On a device of a room, the room's connection is watched in the sleep.
  bool WokenByArrivals() const override { return room_ != nullptr && room_->WaitFd().fd >= 0; }
  void Close() override;
  [[noreturn]] void Exit(int code) override;

  void TakeSignalNotes();
  void ReadWindowSize();
  bool InputWaiting();
  // The pads looked at when their watcher says so.
  void LookAtPadsIfWoken(short revents);
  void PumpInput();
  [[noreturn]] void TerminalGone();

  // In this order: the terminal is there before the clock starts.
  ControllingTerminal tty_;
  SystemTime time_;
  SdlSpeaker speaker_{SteadyNs};
  RealTimeCore core_;

  FILE* tty_out_ = nullptr;
  FILE* tty_in_ = nullptr;
  int saved_stderr_fd_ = -1;  // standard error while the screen hides it

  ScreenView view_;
  TerminalRoomPanel room_panel_;  // the room's sign around the frame, on a room's device
  KeyDecoder decoder_;
  InputThrottle input_checks_;  // looks at the terminal while the program is busy
  int empty_input_wakes_ = 0;  // readable terminal, yet nothing read
  SdlPads pads_;
  const DeviceSession* room_;  // or nullptr
};
