// A program run on the slave side of a fresh 80x25 pseudo-terminal of its
// own, every byte it sends kept: for what reaches the terminal byte for
// byte, which a terminal emulator would hide.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tmux_session.h"  // kGenerousWaitMs

struct PtyRun {
  std::string output;  // every byte the program sent to the terminal
  int status = -1;     // its exit status, 128 + n after signal n; -1 when it had to be killed
  long peak_kib = 0;   // its peak resident memory, from the kernel's account
};

// Runs the program and its arguments (`command`, the program first) in
// folder with the environment settings added ("NAME=value"), types keys
// once its output holds `shown` (at once when empty), and reads until it
// ends; a program still running after the timeout is killed.
inline PtyRun RunOnPty(const std::vector<std::string>& command, const std::string& folder,
                       const std::vector<std::string>& environment, const std::string& shown,
                       const std::string& keys, int timeout_ms = kGenerousWaitMs) {
  PtyRun run;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return run;
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  bool typed = false;
  bool ended = false;
  char buffer[4096];
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    if (!typed && run.output.find(shown) != std::string::npos) {
      typed = true;
      if (!keys.empty() && write(master, keys.data(), keys.size()) < 0) break;
    }
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, 20) <= 0) continue;
    const ssize_t count = read(master, buffer, sizeof buffer);
    ended = count <= 0;  // the program has ended and closed the terminal
    if (!ended) run.output.append(buffer, static_cast<size_t>(count));
  }
  if (!ended) kill(pid, SIGKILL);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (ended) run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.peak_kib = usage.ru_maxrss;
  close(master);
  return run;
}
