// A test hook of the real-time machines: the speaker calls of a recorded or
// played run written to the file GURDO_TEST_SPEAKER_LOG names, one a line
// in the line gurdo-sim's `sound` writes, so a run can be set beside gurdo-sim's.
#pragma once

#include <cstdint>
#include <cstdio>

#include "pc/speaker/speaker_event.h"

class SpeakerCallLog {
 public:
  SpeakerCallLog() = default;
  ~SpeakerCallLog() { Close(); }
  SpeakerCallLog(const SpeakerCallLog&) = delete;
  SpeakerCallLog& operator=(const SpeakerCallLog&) = delete;

  // Opens the file when GURDO_TEST_SPEAKER_LOG is set; nothing otherwise.
  void OpenFromEnvironment();
  // The call's line (SpeakerEventLine), T the run's tick; written at once.
  void Note(uint64_t tick, const SpeakerEvent& event);
  void Close();

 private:
  FILE* file_ = nullptr;
};
