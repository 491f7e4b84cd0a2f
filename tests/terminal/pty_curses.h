// ncurses on the slave side of a fresh 80x25 pseudo-terminal, set up as the
// terminal machine sets it up, as an xterm; the test holds the master side.
#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontends/terminal/key_decoder.h"
#include "frontends/terminal/screen_view.h"

class PtyCurses : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    out_ = fdopen(dup(slave_), "w");
    in_ = fdopen(dup(slave_), "r");
    setenv("TERM", "xterm", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    ASSERT_TRUE(view_.Open(out_, in_));
    SetUpKeyboard();
  }

  void TearDown() override {
    view_.Close();
    if (out_ != nullptr) fclose(out_);
    if (in_ != nullptr) fclose(in_);
    close(slave_);
    close(master_);
  }

  // Everything written to the terminal since the last call, waiting up to
  // wait_ms for more each time.
  std::string TerminalOutput(int wait_ms = 20) {
    std::string text;
    char buffer[4096];
    pollfd fd{master_, POLLIN, 0};
    while (poll(&fd, 1, wait_ms) > 0) {
      const ssize_t count = read(master_, buffer, sizeof buffer);
      if (count <= 0) break;
      text.append(buffer, static_cast<size_t>(count));
    }
    return text;
  }

  int master_ = -1;
  int slave_ = -1;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  ScreenView view_;
};
