// gurdo-relay run as a process of its own for the tests, with its rooms
// and the first room's log.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "terminal/online_devices.h"

// gurdo-relay as a process of its own, with one room and its log.
class RelayProcess {
 public:
  // Its standard error goes to stderr_path when given.
  bool Start(const std::string& code, const std::string& log_path, const std::vector<std::string>& extra = {},
             const std::string& stderr_path = "") {
    port_ = FreeLoopbackPort();
    std::vector<std::string> args = {GURDO_BUILD_DIR "/gurdo-relay", "--port", std::to_string(port_), "--interface",
                                     "127.0.0.1", "--code", code, "--log", log_path};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (!stderr_path.empty()) {
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    return WaitUntil([&] { return LoopbackListening(port_); });
  }
  // Sends it a signal and goes on.
  void Signal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
  }
  // Its exit status once it has ended of itself, within timeout_ms; -1
  // when it has not.
  int WaitExit(int timeout_ms) {
    int status = 0;
    if (pid_ <= 0 || !WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeout_ms)) return -1;
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Stops it as a signal would; its exit status.
  int Stop() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~RelayProcess() { Stop(); }
  int Port() const { return port_; }

 private:
  pid_t pid_ = 0;
  int port_ = 0;
};

