// The tests' pads: a FIFO the program reads with GURDO_TEST_PADS, whose
// lines attach, detach, press and release SDL virtual pads in the program.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "terminal/tmux_session.h"  // WaitUntil

class PadScript {
 public:
  // Makes the FIFO and names it to the programs started from here on.
  explicit PadScript(const std::string& path) : path_(path) {
    mkfifo(path_.c_str(), 0600);
    setenv("GURDO_TEST_PADS", path_.c_str(), 1);
  }
  ~PadScript() {
    unsetenv("GURDO_TEST_PADS");
    if (fd_ >= 0) close(fd_);
  }

  // Sends lines (each ended by a newline); false until the program has the
  // FIFO open, for as long as the wait.
  bool Send(const std::string& lines) {
    if (fd_ < 0 && !WaitUntil([&] { return (fd_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; })) {
      return false;
    }
    return write(fd_, lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
  }

  // A button pressed and let go.
  bool Tap(int pad, const std::string& button) {
    const std::string number = std::to_string(pad);
    return Send("press " + number + " " + button + "\nrelease " + number + " " + button + "\n");
  }

 private:
  std::string path_;
  int fd_ = -1;
};
