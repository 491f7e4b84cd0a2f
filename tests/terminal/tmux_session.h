// A private tmux server with one 80x25 pane, for running the real program in
// a real pseudo-terminal: start it, type into it, read its screen and its
// state, and stop the server again.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// Runs a command (no shell) and returns its exit status and, when asked
// for, its standard output. A command that leaves a daemon behind (the
// first tmux command starts the server) must not be asked for its output:
// the daemon would keep the pipe open.
inline int RunCommand(const std::vector<std::string>& args, std::string* output = nullptr) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output != nullptr) {
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(pipe_fds[0]);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (output != nullptr) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string ReadFileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// How long a test waits for what should come soon: long enough for a machine
// busy with other builds and tests; only a failing test waits it out.
inline constexpr int kGenerousWaitMs = 30000;

// Polls a condition every 20 ms; true once it holds, false after the timeout.
inline bool WaitUntil(const std::function<bool()>& condition, int timeout_ms = kGenerousWaitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

class TmuxSession {
 public:
  TmuxSession() {
    static int count = 0;
    socket_ = "gurdo-test-" + std::to_string(getpid()) + "-" + std::to_string(++count);
  }
  ~TmuxSession() { Stop(); }

  // Ends the server and removes its socket, which it may leave behind.
  void Stop() {
    Tmux({"kill-server"});
    const char* tmpdir = std::getenv("TMUX_TMPDIR");
    const std::string socket_dir =
        std::string(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp") + "/tmux-" +
        std::to_string(getuid());
    unlink((socket_dir + "/" + socket_).c_str());
  }

  // Starts the server with `shell_command` in its one pane; false, with the
  // reason, when tmux cannot run here.
  bool Start(const std::string& shell_command, std::string& why_not) {
    if (RunCommand({"tmux", "-V"}) != 0) {
      why_not = "tmux is not installed";
      return false;
    }
    const int status = RunCommand({"tmux", "-L", socket_, "-f", "/dev/null", "new-session", "-d",
                                   "-x", "80", "-y", "25", "-s", "main", shell_command, ";", "set",
                                   "-s", "escape-time", "10"});
    if (status != 0) {
      why_not = "tmux could not start a session (status " + std::to_string(status) + ")";
      return false;
    }
    return true;
  }

  std::string Tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {"tmux", "-L", socket_});
    std::string output;
    RunCommand(args, &output);
    return output;
  }

  // The pane's text, one line per row; with_attributes adds the SGR codes.
  std::string Capture(bool with_attributes = false) {
    if (with_attributes) return Tmux({"capture-pane", "-p", "-e", "-t", "main"});
    return Tmux({"capture-pane", "-p", "-t", "main"});
  }

  // The program's window as the pane shows it: the frame and what is inside
  // it (18 rows of 42 cells), without what is drawn around it; empty when
  // the pane shows no frame.
  std::string CaptureFrame() { return FrameOf(Capture()); }

  static std::string FrameOf(const std::string& capture) {
    constexpr int kFrameRows = 18;
    constexpr int kFrameColumns = 42;
    std::vector<std::u32string> rows;
    std::istringstream text(capture);
    for (std::string line; std::getline(text, line);) rows.push_back(Utf32(line));
    for (size_t top = 0; top + kFrameRows <= rows.size(); ++top) {
      const size_t left = rows[top].find(U'\u250C');
      if (left == std::u32string::npos || rows[top + kFrameRows - 1].find(U'\u2514') != left) continue;
      std::string frame;
      for (size_t row = top; row < top + kFrameRows; ++row) frame += Utf8(rows[row].substr(left, kFrameColumns)) + "\n";
      return frame;
    }
    return "";
  }

  std::vector<std::string> CaptureLines() {
    std::vector<std::string> lines;
    std::istringstream text(Capture());
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }

  void SendKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", "main"};
    args.insert(args.end(), keys.begin(), keys.end());
    Tmux(args);
  }

  // A tmux format of the pane, such as "#{cursor_flag}".
  std::string Query(const std::string& format) {
    std::string value = Tmux({"display-message", "-p", "-t", "main", format});
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

  void Resize(int columns, int rows) {
    Tmux({"resize-window", "-t", "main", "-x", std::to_string(columns), "-y", std::to_string(rows)});
  }

 private:
  static std::u32string Utf32(const std::string& text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
      const unsigned char lead = static_cast<unsigned char>(text[i]);
      const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      char32_t code = length == 1 ? lead : lead & (0x7F >> length);
      for (int k = 1; k < length && i + static_cast<size_t>(k) < text.size(); ++k) code = (code << 6) | (text[i + k] & 0x3F);
      out += code;
      i += static_cast<size_t>(length);
    }
    return out;
  }
  static std::string Utf8(const std::u32string& text) {
    std::string out;
    for (char32_t code : text) {
      if (code < 0x80) {
        out += static_cast<char>(code);
      } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
      } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
      }
    }
    return out;
  }

  std::string socket_;
};
