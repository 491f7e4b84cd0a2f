// A recorded run written as a gurdo-sim script while it goes: a `clock`
// line and the starting `settings`, then `wait N` and `type TEXT` lines,
// complete at every moment, so that an interrupt or a hang-up leaves a
// script that replays up to there.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pc/input/stepped_input.h"

// The exit code of a run whose recording could not be written whole.
inline constexpr int kRecordingLostExitCode = 3;

class ScriptRecorder : public StepRecorder {
 public:
  ScriptRecorder() = default;
  ~ScriptRecorder() override;
  ScriptRecorder(const ScriptRecorder&) = delete;
  ScriptRecorder& operator=(const ScriptRecorder&) = delete;

  // Takes the place for the recording: a name that is free, or a regular
  // file (never a link, a directory or a device), in a folder where a new
  // file can be made. False with the reason otherwise. Nothing is written
  // yet: the run's first step makes a new file beside it and renames it
  // into place, so a run that ends before then leaves the name as it was,
  // and a link put there meanwhile is replaced, not written through.
  bool Open(const std::string& path, std::string& error);

  // The settings file's first bytes as the run begins (nullopt: there is
  // none), written as a `settings` line after the clock line, so that the
  // recording replays on them. Without it the recording names none.
  void SetStartSettings(const std::optional<std::string>& bytes) override;

  void Begin(uint32_t start_count) override;
  void NextTick() override;
  void NextTicks(uint64_t count) override;
  void Keys(std::string_view bytes) override;
  // Says once on standard error what went wrong with the recording, if
  // anything did, and returns the exit code to end with.
  int End(int exit_code) override;

  // Empty while the recording is whole; else the line End says.
  const std::string& Failure() const { return failure_; }

 private:
  // Writes text at the end of what is settled; `settle` keeps it there,
  // otherwise the next write replaces it (the growing last `wait`).
  void WriteTail(const std::string& text, bool settle);
  // The new file beside the recording's name, with what is settled so far
  // and `text`, renamed into place.
  bool Place(const std::string& text);
  // A write that failed part way: the file is cut back to its last whole
  // line, and nothing more is written.
  void Fail(int error_number);

  std::string path_;
  mode_t mode_ = 0644;
  int fd_ = -1;
  bool placed_ = false;
  std::string settings_line_;  // empty: no settings named
  std::string header_;       // the lines of Begin, until the file is placed
  uint64_t settled_bytes_ = 0;
  std::string tail_;         // the unsettled last line as it stands on disk
  uint64_t waiting_ticks_ = 0;  // ticks since the last key
  std::string failure_;
  bool ended_ = false;
};

// True when the two names lead to the same file, or to the same place for
// one: through links, hard links or other spellings of the path.
bool SameFileOrPlace(const std::string& a, const std::string& b);
