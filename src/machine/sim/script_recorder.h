// A recorded run written as a gurdo-sim script while it goes: a `clock`
// line, then `wait N` and `type TEXT` lines, complete at every moment, so
// that an interrupt or a hang-up leaves a script that replays up to there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "machine/frontend/stepped_input.h"

class ScriptRecorder : public StepRecorder {
 public:
  ScriptRecorder() = default;
  ~ScriptRecorder() override;
  ScriptRecorder(const ScriptRecorder&) = delete;
  ScriptRecorder& operator=(const ScriptRecorder&) = delete;

  // Creates (or empties) the file; false with the reason when it cannot be
  // written.
  bool Open(const std::string& path, std::string& error);

  void Begin(uint32_t start_count) override;
  void NextTick() override;
  void Keys(std::string_view bytes) override;

 private:
  // Writes text at the end of what is settled; `settle` keeps it there,
  // otherwise the next write replaces it (the growing last `wait`).
  void WriteTail(const std::string& text, bool settle);

  int fd_ = -1;
  uint64_t settled_bytes_ = 0;
  uint64_t waiting_ticks_ = 0;  // ticks since the last key
};
