// Opening the recording's file, or reading a recording whole, so that its
// faults are known before the screen is taken.
#include "machine/sim/recorded_run.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "machine/sim/script_player.h"

// A record path wins if both are given; with neither, input_ is left as it was and the result is
// true.
bool RecordedRun::Prepare(const std::string& record_path, const std::string& replay_path,
                          std::string& error) {
  if (!record_path.empty()) {
    std::string reason;
    if (!recorder_.Open(record_path, reason)) {
      error = "cannot write the recording " + record_path + ": " + reason;
      return false;
    }
    // The input keeps a pointer to recorder_, which must stay in place as long as the input is
    // used.
    input_.emplace(recorder_);
  } else if (!replay_path.empty()) {
    std::ifstream file(replay_path);
    std::error_code ignored;
    // A directory can open without an error on Linux, hence the second test. It is skipped when
    // opening failed, so errno still tells why.
    if (!file || std::filesystem::is_directory(replay_path, ignored)) {
      const char* reason = !file ? std::strerror(errno) : "it is a directory";
      error = "cannot read the recording " + replay_path + ": " + reason;
      return false;
    }
    Recording recording;
    int line = 0;
    std::string reason;
    // Read in full before input_ is made, so a malformed line leaves no half-read run behind.
    if (!ReadRecording(file, recording, line, reason)) {
      error = replay_path + ": line " + std::to_string(line) + ": " + reason;
      return false;
    }
    input_.emplace(std::move(recording));
  }
  return true;
}
