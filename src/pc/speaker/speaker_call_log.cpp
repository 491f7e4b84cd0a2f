// The speaker calls' log file.
#include "pc/speaker/speaker_call_log.h"

#include <cstdlib>

// Writes speaker calls to a log file named by the environment; until one is opened, Note and Close
// do nothing.
void SpeakerCallLog::OpenFromEnvironment() {
  if (const char* path = std::getenv("GURDO_TEST_SPEAKER_LOG")) file_ = std::fopen(path, "w");
}

void SpeakerCallLog::Note(uint64_t tick, const SpeakerEvent& event) {
  if (file_ == nullptr) return;
  std::fprintf(file_, "%s\n", SpeakerEventLine(tick, event).c_str());
  std::fflush(file_);
}

void SpeakerCallLog::Close() {
  if (file_ != nullptr) std::fclose(file_);
  // Lets the destructor call Close again without harm.
  file_ = nullptr;
}
