// The window machine: the program in a desktop window (SDL2 video) with
// real sound (SDL2 audio), its clock the steady clock anchored to the local
// time of day at start-up; a run may be recorded or played back.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string_view>

#include "machine/machine.h"
#include "machine/frontend/real_time_clock.h"
#include "machine/frontend/screen_picture.h"
#include "machine/frontend/speaker_call_log.h"
#include "machine/frontend/speaker_stamper.h"
#include "machine/frontend/stepped_input.h"
#include "machine/frontend/type_ahead.h"
#include "machine/sdl_audio/sdl_speaker.h"
#include "machine/window/window_view.h"

class WindowMachine : public Machine {
 public:
  static constexpr uint64_t kBusyUpdateNs = 20000000;        // 20 ms
  static constexpr uint64_t kBlinkHalfPeriodNs = 267000000;  // as the terminal blinks
  static constexpr uint64_t kInputCheckNs = 1000000;  // 1 ms between looks while busy

  // With `stepped` the run is recorded or played back: the clock and the
  // keys change only at idle points, one step at each.
  explicit WindowMachine(const LookColours& colours, SteppedInput* stepped = nullptr);
  ~WindowMachine() override;

  // Mode 7 shows the program's window; any other mode closes it.
  void SetVideoMode(uint8_t mode) override;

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
  void ShowWindow();
  void UpdateWindow(uint64_t now_ns);
  void UpdateIfDue(uint64_t now_ns);
  void PumpEventsIfDue();
  void HandleEvent(const SDL_Event& event);
  void KeyTyped(const uint8_t* bytes, int count);
  void GoIdleStepped();
  void SleepUntil(uint64_t wake_ns);
  void PostSpeakerEvent(SpeakerEvent event);
  [[noreturn]] void WindowClosed();

  SteppedInput* stepped_;  // a recorded or played run, or nullptr
  RealTimeClock clock_;
  uint64_t last_update_ns_ = 0;
  uint64_t events_checked_ns_ = 0;

  WindowView view_;
  TypeAhead type_ahead_;
  FILE* key_log_ = nullptr;  // test hook (GURDO_TEST_KEY_LOG): each key byte handed over
  SpeakerCallLog speaker_log_;  // test hook (GURDO_TEST_SPEAKER_LOG), stepped runs only

  SdlSpeaker speaker_;
  SpeakerStamper stamper_;
};
