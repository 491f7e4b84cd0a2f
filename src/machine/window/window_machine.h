// The window machine: the program in a desktop window (SDL2 video) with
// real sound (SDL2 audio), its clock the steady clock anchored to the local
// time of day at start-up; a run may be recorded or played back.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string_view>

#include "machine/desktop/desktop_machine.h"
#include "machine/frontend/screen_picture.h"
#include "machine/frontend/stepped_input.h"
#include "machine/window/window_view.h"

class WindowMachine : public DesktopMachine {
 public:
  // With `stepped` the run is recorded or played back: the clock and the
  // keys change only at idle points, one step at each.
  explicit WindowMachine(const LookColours& colours, SteppedInput* stepped = nullptr);
  ~WindowMachine() override;

  // Mode 7 shows the program's window; any other mode closes it.
  void SetVideoMode(uint8_t mode) override;

  void FlushKeyboard() override;
  // The banner, with a Linux line end ("\n" for "\r\n").
  void WriteStdout(std::string_view bytes) override;
  [[noreturn]] void EndProcess(int code) override;

 protected:
  void UpdateView(uint64_t now_ns) override;
  // Sleeps until wake_ns, the next blink change or a window event.
  void SleepUntil(uint64_t wake_ns) override;
  void LookForKeys() override;

 private:
  void ShowWindow();
  void PumpEventsIfDue();
  void HandleEvent(const SDL_Event& event);
  [[noreturn]] void WindowClosed();

  uint64_t events_checked_ns_ = 0;
  bool key_stood_for_text_ = false;  // the last event was a key that typed its character
  WindowView view_;
};
