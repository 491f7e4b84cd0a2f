// The browser machine: the program in a web page, compiled to WebAssembly.
// Its screen is a canvas, its keys the page's keydown events, its speaker
// WebAudio, its clock the page's time of day and monotonic clock, and its
// settings file a record in the page's storage.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "machine/machine.h"
#include "machine/browser/browser_keys.h"
#include "machine/browser/canvas_picture.h"
#include "machine/browser/settings_mirror.h"
#include "machine/frontend/real_time_clock.h"
#include "machine/frontend/speaker_stamper.h"
#include "machine/frontend/type_ahead.h"

class BrowserMachine : public Machine {
 public:
  static constexpr uint64_t kBlinkHalfPeriodNs = 267000000;  // about 1.9 Hz
  // A program busy this long without going idle still gives the page a turn.
  static constexpr uint64_t kBusyYieldNs = 30000000;
  static constexpr int kTypeAheadBytes = TypeAhead::kBytes;

  BrowserMachine();

  // The machine the page talks to (the one made last), or nullptr.
  static BrowserMachine* PageMachine() { return page_machine_; }

  // Called from the page for each keydown; true when the key was the
  // program's (the page then keeps it from the browser).
  bool TakePageKey(const BrowserKey& key);

  // The window as gurdo-sim's screen and attrs dumps show it.
  std::string ScreenLines() const;
  std::string AttrLines() const;

  void FlushKeyboard() override;
  void SetSpeakerDivisor(uint16_t divisor) override;
  void SetSpeakerGate(bool open) override;
  TimeOfDay GetTimeOfDay() override;
  void WriteStdout(std::string_view bytes) override;
  [[noreturn]] void EndProcess(int code) override;

 protected:
  uint32_t CurrentTickCount() override;
  bool TakeKeyByte(uint8_t& byte) override;
  void GoIdle() override;

 private:
  static uint64_t NowNs();
  void UpdatePage(uint64_t now_ns);
  void YieldIfBusyTooLong(uint64_t now_ns);
  void Sleep(uint64_t wake_ns);
  void PostSpeakerEvent(int kind, uint16_t divisor, bool open);

  static BrowserMachine* page_machine_;

  RealTimeClock clock_;
  uint64_t last_yield_ns_ = 0;

  CanvasPicture picture_;
  std::string shown_text_;
  SettingsMirror settings_;
  std::string stdout_line_;

  TypeAhead type_ahead_;

  SpeakerStamper stamper_;
};
