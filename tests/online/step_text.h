// A run's steps as text: 't' a tick, each key in brackets, '!' the end;
// those a recorder is told of after "begin COUNT;"; the settings it is told
// of apart, as a recording's line writes them.
#pragma once

#include <string>
#include <string_view>

#include "pc/clock/bios_clock.h"
#include "pc/input/live_steps.h"
#include "pc/input/stepped_input.h"
#include "pc/text/settings_text.h"

class StepText : public StepRecorder {
 public:
  void Begin(uint32_t start_count) override { text += "begin " + std::to_string(start_count) + ";"; }
  void NextTick() override { text += "t"; }
  void Keys(std::string_view bytes) override { text += "[" + std::string(bytes) + "]"; }
  void SetStartSettings(const std::optional<std::string>& bytes) override { settings = StartSettingsText(bytes); }
  std::string text;
  std::string settings = "untold";
};

// The steady clock at the start of real tick `real_ticks` of a test, plus
// `after_ns`.
inline uint64_t RealTickNs(uint64_t real_ticks, uint64_t after_ns = 0) { return TickEdgeNs(real_ticks) + after_ns; }

// A step as text: 't' a tick, "t5" five in one step, keys in brackets.
inline std::string StepLetters(const IdleStep& step) {
  if (step.kind == IdleStep::kEnd) return "!";
  if (step.kind == IdleStep::kKeys) return "[" + step.keys + "]";
  return step.ticks > 1 ? "t" + std::to_string(step.ticks) : "t";
}

// The steps live steps give at one moment, until none is due.
inline std::string StepsAtNs(LiveSteps& live, uint64_t now_ns, bool waits_for_keys = false, uint64_t real_ticks = 0) {
  std::string steps;
  for (int guard = 0; guard < 1000; ++guard) {
    const IdleStep step = live.Take({now_ns, waits_for_keys, real_ticks});
    if (step.kind == IdleStep::kSleep) break;
    steps += StepLetters(step);
    if (step.kind == IdleStep::kEnd) break;
  }
  return steps;
}

// The steps at the start of a real tick.
inline std::string StepsAt(LiveSteps& live, uint64_t real_ticks) {
  return StepsAtNs(live, RealTickNs(real_ticks), false, real_ticks);
}
