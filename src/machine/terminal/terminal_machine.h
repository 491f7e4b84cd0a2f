// The terminal machine: the program on a real terminal (ncursesw on
// /dev/tty) with real sound (SDL2), its clock the steady clock anchored to
// the local time of day at start-up.
#pragma once

#include <termios.h>

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "machine/machine.h"
#include "machine/frontend/real_time_clock.h"
#include "machine/frontend/speaker_call_log.h"
#include "machine/frontend/speaker_stamper.h"
#include "machine/frontend/stepped_input.h"
#include "machine/frontend/type_ahead.h"
#include "machine/terminal/key_decoder.h"
#include "machine/terminal/screen_view.h"
#include "machine/sdl_audio/sdl_speaker.h"

class TerminalMachine : public Machine {
 public:
  static constexpr uint64_t kBusyUpdateNs = 20000000;      // 20 ms
  static constexpr uint64_t kBlinkHalfPeriodNs = 267000000;  // about 1.9 Hz
  static constexpr uint64_t kInputCheckNs = 1000000;  // 1 ms between looks while busy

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
  void SetSpeakerDivisor(uint16_t divisor) override;
  void SetSpeakerGate(bool open) override;
  TimeOfDay GetTimeOfDay() override;
  // The banner, with a Linux line end ("\n" for "\r\n").
  void WriteStdout(std::string_view bytes) override;
  [[noreturn]] void EndProcess(int code) override;

 protected:
  uint32_t CurrentTickCount() override;
  bool TakeKeyByte(uint8_t& byte) override;
  void GoIdle() override;

 private:
  void ShowScreen();
  void HideScreen();
  void UpdateTerminal(uint64_t now_ns);
  void UpdateIfDue(uint64_t now_ns);
  void TakeSignalNotes();
  void ReadWindowSize();
  bool InputWaiting();
  void PumpInput();
  void StoreKey(const DecodedKey& key);
  void SleepUntil(uint64_t wake_ns);
  void GoIdleStepped();
  void PostSpeakerEvent(SpeakerEvent event);
  [[noreturn]] void TerminalGone();

  // In this order: the terminal is opened (or the process ends) before the
  // clock starts and a recording is told where it begins.
  termios saved_settings_{};
  int tty_fd_ = -1;
  FILE* tty_out_ = nullptr;
  FILE* tty_in_ = nullptr;
  int saved_stderr_fd_ = -1;  // standard error while the screen hides it

  SteppedInput* stepped_ = nullptr;  // a recorded or played run
  RealTimeClock clock_;
  uint64_t last_update_ns_ = 0;

  ScreenView view_;
  KeyDecoder decoder_;
  TypeAhead type_ahead_;
  uint64_t input_checked_ns_ = 0;  // when the terminal last had nothing to read
  int empty_input_wakes_ = 0;  // readable terminal, yet nothing read
  FILE* key_log_ = nullptr;  // test hook (GURDO_TEST_KEY_LOG): each key byte handed over

  SpeakerCallLog speaker_log_;  // test hook (GURDO_TEST_SPEAKER_LOG), stepped runs only

  SdlSpeaker speaker_;
  SpeakerStamper stamper_;
};
