// A run's steps as text: 't' a tick, each key in brackets, '!' the end;
// those a recorder is told of after "begin COUNT;"; the settings it is told
// of apart, as a recording's line writes them.
#pragma once

#include <string>
#include <string_view>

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

// The steps live steps give at one moment of real time, until none is due.
inline std::string StepsAt(LiveSteps& live, uint64_t real_ticks) {
  std::string steps;
  for (int guard = 0; guard < 1000; ++guard) {
    const IdleStep step = live.Take(real_ticks);
    if (step.kind == IdleStep::kSleep) break;
    if (step.kind == IdleStep::kEnd) return steps + "!";
    steps += step.kind == IdleStep::kNextTick ? "t" : "[" + step.keys + "]";
  }
  return steps;
}
