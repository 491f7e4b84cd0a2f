// A run on a real machine that is recorded into a file or played back from
// one, set up before anything is shown, so that a file that cannot be
// written or read is an error at once.
#pragma once

#include <optional>
#include <string>

#include "pc/input/stepped_input.h"
#include "pc/recording/script_recorder.h"

class RecordedRun {
 public:
  // Records into record_path or plays replay_path (at most one of them
  // given). False, with the message, when the file cannot be written or
  // read or a line of the recording is malformed.
  bool Prepare(const std::string& record_path, const std::string& replay_path, std::string& error);

  // The machine's clock and keys for the run; nullptr for an ordinary run.
  SteppedInput* Input() { return input_ ? &*input_ : nullptr; }

 private:
  ScriptRecorder recorder_;
  std::optional<SteppedInput> input_;
};
