// A run on a real machine that is recorded into a file or played back from
// one, set up before anything is shown, so that a file that cannot be
// written or read is an error at once.
#pragma once

#include <optional>
#include <string>

#include "pc/input/stepped_input.h"
#include "pc/recording/script_recorder.h"
#include "pc/text/settings_text.h"

class RecordedRun {
 public:
  // Records into record_path or plays replay_path (at most one of them
  // given). False, with the message, when the file cannot be written or
  // read or a line of the recording is malformed.
  bool Prepare(const std::string& record_path, const std::string& replay_path, std::string& error);

  // Recording: the settings file's first bytes as the run begins (nullopt:
  // there is none), named at the recording's start.
  void RecordStartSettings(const std::optional<std::string>& bytes) { recorder_.SetStartSettings(bytes); }
  // Playing back: the settings the recording names for its start.
  const StartSettings& PlayedSettings() const { return played_settings_; }

  // The machine's clock and keys for the run; nullptr for an ordinary run.
  SteppedInput* Input() { return input_ ? &*input_ : nullptr; }

 private:
  ScriptRecorder recorder_;
  std::optional<SteppedInput> input_;
  StartSettings played_settings_;
};
