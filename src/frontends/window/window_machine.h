// The window machine: the program in a desktop window (SDL2 video) with
// real sound (SDL2 audio), over the real-time core; a run may be recorded
// or played back. Game pads come through the window's events.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "frontends/sdl/sdl_pads.h"
#include "frontends/sdl/sdl_speaker.h"
#include "frontends/window/window_view.h"
#include "online/device/device_session.h"
#include "pc/input/stepped_input.h"
#include "pc/machine.h"
#include "pc/pixels/screen_picture.h"
#include "pc/realtime/input_throttle.h"
#include "pc/realtime/realtime_core.h"
#include "pc/realtime/realtime_machine.h"
#include "pc/realtime/system_time.h"

class WindowMachine : public RealTimeMachine, private CoreView, private CoreWaiter, private CoreEnding {
 public:
  // With `stepped` the run is recorded or played back: the clock and the
  // keys change only at idle points, one step at each. On a device of a
  // game room (`room`) the pads play the room's seat and the title tells
  // the room's state.
  explicit WindowMachine(const LookColours& colours, SteppedInput* stepped = nullptr,
                         const DeviceSession* room = nullptr);
  ~WindowMachine() override;

 private:
  // The core's view, waiter and ending. Mode 7 shows the program's window;
  // any other mode closes it.
  void Update(bool blink_on) override;
  bool ShowsBlinkingCells() const override { return view_.ShowsBlinkingCells(); }
  void Show() override;
  void Hide() override { view_.Close(); }
  // Sleeps until wake_ns or a window event.
  void SleepUntil(uint64_t wake_ns) override;
  void LookForKeys(bool now) override;
  void Close() override;
  [[noreturn]] void Exit(int code) override { std::exit(code); }

  void PumpEventsIfDue();
  void HandleEvent(const SDL_Event& event);
  [[noreturn]] void WindowClosed();

  SystemTime time_;
  SdlSpeaker speaker_{SteadyNs};
  RealTimeCore core_;
  InputThrottle event_checks_;  // looks at the window's events while the program is busy
  bool key_stood_for_text_ = false;  // the last event was a key that typed its character
  WindowView view_;
  const DeviceSession* room_;  // the room's state goes in the title
  SdlPads pads_;
};
