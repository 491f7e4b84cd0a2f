// The terminal machine: the program on a real terminal (ncursesw on
// /dev/tty) with real sound (SDL2), its clock the steady clock anchored to
// the local time of day at start-up.
#pragma once

#include <termios.h>

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "machine/desktop/desktop_machine.h"
#include "machine/frontend/stepped_input.h"
#include "machine/terminal/key_decoder.h"
#include "machine/terminal/screen_view.h"

// The controlling terminal, opened before the rest of the machine: the
// clock starts, and a recording is told where it begins, only once there is
// a terminal to play in; without one the process ends.
class ControllingTerminal {
 protected:
  ControllingTerminal();

  termios saved_settings_{};
  int tty_fd_ = -1;
};

class TerminalMachine : private ControllingTerminal, public DesktopMachine {
 public:
  // Opens the controlling terminal and the audio device; without a terminal
  // it says so on standard error and ends with exit code 2. With `stepped`
  // the run is recorded or played back: the clock and the keys change only
  // at idle points, one step at each.
  explicit TerminalMachine(SteppedInput* stepped = nullptr);
  ~TerminalMachine() override;

  // Mode 7 shows the program's screen; any other mode gives the terminal
  // back as it was.
  void SetVideoMode(uint8_t mode) override;
  void SetCursorShape(CursorShape shape) override;

  void FlushKeyboard() override;
  // The banner, with a Linux line end ("\n" for "\r\n").
  void WriteStdout(std::string_view bytes) override;
  [[noreturn]] void EndProcess(int code) override;

 protected:
  void UpdateView(uint64_t now_ns) override;
  // Sleeps until wake_ns, the next blink change, a key or a signal's note.
  void SleepUntil(uint64_t wake_ns) override;
  void LookForKeys() override;

 private:
  void ShowScreen();
  void HideScreen();
  void TakeSignalNotes();
  void ReadWindowSize();
  bool InputWaiting();
  void PumpInput();
  [[noreturn]] void TerminalGone();

  FILE* tty_out_ = nullptr;
  FILE* tty_in_ = nullptr;
  int saved_stderr_fd_ = -1;  // standard error while the screen hides it

  ScreenView view_;
  KeyDecoder decoder_;
  uint64_t input_checked_ns_ = 0;  // when the terminal last had nothing to read
  int empty_input_wakes_ = 0;  // readable terminal, yet nothing read
};
