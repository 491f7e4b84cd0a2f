// The speaker calls' log file.
#include "machine/frontend/speaker_call_log.h"

#include <cstdlib>

// A failed open leaves file_ null, which turns Note into a no-op; a log already at that path is
// emptied.
void SpeakerCallLog::OpenFromEnvironment() {
  if (const char* path = std::getenv("GURDO_TEST_SPEAKER_LOG")) file_ = std::fopen(path, "w");
}

void SpeakerCallLog::Note(uint64_t tick, const SpeakerEvent& event) {
  if (file_ == nullptr) return;
  const auto t = static_cast<unsigned long long>(tick);
  if (event.kind == SpeakerEvent::kDivisor) {
    std::fprintf(file_, "%llu tone %u\n", t, unsigned{event.divisor});
  } else {
    std::fprintf(file_, "%llu %s\n", t, event.open ? "on" : "off");
  }
  // Flushed after every line, so the events so far are in the file even if Close is not reached.
  std::fflush(file_);
}

void SpeakerCallLog::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}
