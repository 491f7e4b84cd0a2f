// Opening the recording's file, or reading a recording whole, so that its
// faults are known before the screen is taken.
#include "pc/recording/recorded_run.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <istream>

#include "pc/recording/script_player.h"
#include "pc/sim/script_lines.h"
#include "pc/text/shown_text.h"

// Fills input_ from whichever path is given, looking at record_path first; with both empty it
// succeeds and Input() stays nullptr. Recording opens the recorder and builds the input on it,
// while replay parses the whole file into a Recording and moves that in. Each failure returns
// before input_ is set, with the path and reason in error.
bool RecordedRun::Prepare(const std::string& record_path, const std::string& replay_path,
                          std::string& error) {
  if (!record_path.empty()) {
    std::string reason;
    if (!recorder_.Open(record_path, reason)) {
      error = "cannot write the recording " + ShownText(record_path) + ": " + reason;
      return false;
    }
    input_.emplace(recorder_);
  } else if (!replay_path.empty()) {
    std::string unreadable;
    const int fd = OpenScriptFile(replay_path.c_str(), unreadable);
    if (fd < 0) {
      error = "cannot read the recording " + ShownText(replay_path) + ": " + unreadable;
      return false;
    }
    FileReadBuffer buffer(fd);
    std::istream file(&buffer);
    Recording recording;
    int line = 0;
    std::string reason;
    const bool read = ReadRecording(file, recording, played_settings_, line, reason);
    // Closed before the result is looked at, so a malformed recording does not leak the
    // descriptor.
    close(fd);
    if (!read) {
      error = ShownText(replay_path) + ": line " + std::to_string(line) + ": " + reason;
      return false;
    }
    input_.emplace(std::move(recording));
  }
  return true;
}
