// Parts for the real-time core's tests: a clock that moves only when the
// test or a sleep moves it, and a view, waiter, speaker and ending that
// note every call in one journal, so the order of calls can be checked.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pc/realtime/realtime_parts.h"

struct FakeTime : TimeSource {
  uint64_t now_ns = 0;
  uint64_t time_of_day_ns = 0;
  uint64_t NowNs() override { return now_ns; }
  uint64_t TimeOfDayNs() override { return time_of_day_ns; }
};

// Thrown by the fake ending's exit, to unwind the test's call.
struct CoreExited {
  int code;
};

struct FakeParts : CoreView, CoreWaiter, SpeakerOutput, CoreEnding {
  FakeTime time;
  std::vector<std::string> journal;  // "update on", "sleep <ns>", "look", "post ...", "close", ...
  std::vector<bool> blink_phases;    // of each view update
  std::vector<uint64_t> sleeps;      // the wake time of each sleep asked for
  std::vector<TimedSpeakerEvent> posted;
  bool blinking_cells = false;
  bool events_waiting = false;
  int deliveries = 0;
  std::function<void()> on_sleep;  // after the clock has moved to the wake time
  std::function<void(bool now)> on_look;

  RealTimeParts Parts() { return {time, *this, *this, *this, *this}; }

  void Update(bool blink_on) override {
    blink_phases.push_back(blink_on);
    journal.push_back(blink_on ? "update on" : "update off");
  }
  bool ShowsBlinkingCells() const override { return blinking_cells; }
  void Show() override { journal.push_back("show"); }
  void Hide() override { journal.push_back("hide"); }

  void SleepUntil(uint64_t wake_ns) override {
    sleeps.push_back(wake_ns);
    journal.push_back("sleep");
    if (wake_ns > time.now_ns) time.now_ns = wake_ns;
    if (on_sleep) on_sleep();
  }
  void LookForKeys(bool now) override {
    journal.push_back(now ? "look now" : "look");
    if (on_look) on_look(now);
  }

  void Post(const TimedSpeakerEvent& event) override {
    posted.push_back(event);
    journal.push_back(event.kind == SpeakerEvent::kTone ? "post tone " + std::to_string(event.divisor)
                      : event.kind == SpeakerEvent::kOn ? "post on"
                                                         : "post off");
  }
  void DeliverWaiting() override { ++deliveries; }
  bool EventsWaiting() const override { return events_waiting; }

  void Close() override { journal.push_back("close"); }
  [[noreturn]] void Exit(int code) override {
    journal.push_back("exit " + std::to_string(code));
    throw CoreExited{code};
  }
};
