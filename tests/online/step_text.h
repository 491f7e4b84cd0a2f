// The steps a run's recorder is told of, as text: "begin COUNT;", then 't'
// a tick and each key in brackets.
#pragma once

#include <string>
#include <string_view>

#include "pc/input/stepped_input.h"

class StepText : public StepRecorder {
 public:
  void Begin(uint32_t start_count) override { text += "begin " + std::to_string(start_count) + ";"; }
  void NextTick() override { text += "t"; }
  void Keys(std::string_view bytes) override { text += "[" + std::string(bytes) + "]"; }
  std::string text;
};
