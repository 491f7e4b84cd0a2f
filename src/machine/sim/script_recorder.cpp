// The recording's file: settled lines, then one `wait` line rewritten in
// place at every tick. Its count only grows, so each rewrite covers the one
// before, and the file is a whole script between any two writes.
#include "machine/sim/script_recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "machine/machine.h"
#include "machine/sim/sim_script.h"

ScriptRecorder::~ScriptRecorder() {
  if (fd_ >= 0) close(fd_);
}

bool ScriptRecorder::Open(const std::string& path, std::string& error) {
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

void ScriptRecorder::WriteTail(const std::string& text, bool settle) {
  if (fd_ < 0) return;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = pwrite(fd_, text.data() + done, text.size() - done,
                                   static_cast<off_t>(settled_bytes_ + done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // a full disk: the recording ends here
    done += static_cast<size_t>(written);
  }
  if (settle) settled_bytes_ += text.size();
}

void ScriptRecorder::Begin(uint32_t start_count) {
  const TimeOfDay time = FirstTimeOfDayInTick(start_count);
  char clock[64];
  std::snprintf(clock, sizeof clock, "clock %02u:%02u:%02u.%02u\n", unsigned{time.hours},
                unsigned{time.minutes}, unsigned{time.seconds}, unsigned{time.hundredths});
  WriteTail("# gurdo recording: replay it with gurdo --replay FILE or gurdo-sim FILE\n" +
                std::string(clock),
            true);
}

void ScriptRecorder::NextTick() {
  ++waiting_ticks_;
  WriteTail("wait " + std::to_string(waiting_ticks_) + "\n", false);
}

void ScriptRecorder::Keys(std::string_view bytes) {
  std::string lines;
  if (waiting_ticks_ > 0) lines = "wait " + std::to_string(waiting_ticks_) + "\n";
  lines += "type " + KeyText(bytes) + "\n";
  WriteTail(lines, true);
  waiting_ticks_ = 0;
}
