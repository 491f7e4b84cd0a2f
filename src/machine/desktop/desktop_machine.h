// What the terminal and window machines share: the program on the steady
// clock anchored to the local time of day at start-up, a keyboard buffer,
// the speaker through SDL2 audio, and recorded or played runs. Each machine
// says how its screen is brought up to date, how it sleeps and how it looks
// for keys.
#pragma once

#include <cstdint>
#include <cstdio>

#include "machine/machine.h"
#include "machine/frontend/real_time_clock.h"
#include "machine/frontend/speaker_call_log.h"
#include "machine/frontend/speaker_stamper.h"
#include "machine/frontend/stepped_input.h"
#include "machine/frontend/type_ahead.h"
#include "machine/sdl_audio/sdl_speaker.h"

class DesktopMachine : public Machine {
 public:
  static constexpr uint64_t kBusyUpdateNs = 20000000;        // 20 ms
  static constexpr uint64_t kBlinkHalfPeriodNs = 267000000;  // about 1.9 Hz
  static constexpr uint64_t kInputCheckNs = 1000000;  // 1 ms between looks while busy

  void SetSpeakerDivisor(uint16_t divisor) override;
  void SetSpeakerGate(bool open) override;
  TimeOfDay GetTimeOfDay() override;

 protected:
  // The clock starts here; with `stepped` the run is recorded or played
  // back: the clock and the keys change only at idle points, one step at
  // each. The audio device is opened by the machine (StartSpeaker).
  explicit DesktopMachine(SteppedInput* stepped);
  ~DesktopMachine() override;

  uint32_t CurrentTickCount() override;
  bool TakeKeyByte(uint8_t& byte) override;
  void GoIdle() override;

  // The screen brought up to date with the screen memory at now_ns.
  virtual void UpdateView(uint64_t now_ns) = 0;
  // Sleeps until wake_ns, the next blink change or what the machine watches
  // (keys, signals, window events).
  virtual void SleepUntil(uint64_t wake_ns) = 0;
  // Takes in keys typed meanwhile, if it is time to look.
  virtual void LookForKeys() = 0;

  void Update(uint64_t now_ns);
  void UpdateIfDue(uint64_t now_ns);
  // A key as typed: into the keyboard buffer, or in a recorded or played
  // run into it at the next idle point, as a step of the run.
  void KeyTyped(const uint8_t* bytes, int count);
  void CloseTestLogs();

  SteppedInput* stepped_;  // a recorded or played run, or nullptr
  RealTimeClock clock_;
  TypeAhead type_ahead_;
  SdlSpeaker speaker_;

 private:
  void GoIdleStepped();
  void PostSpeakerEvent(SpeakerEvent event);

  uint64_t last_update_ns_ = 0;
  SpeakerStamper stamper_;
  FILE* key_log_ = nullptr;  // test hook (GURDO_TEST_KEY_LOG): each key byte handed over
  SpeakerCallLog speaker_log_;  // test hook (GURDO_TEST_SPEAKER_LOG), stepped runs only
};
