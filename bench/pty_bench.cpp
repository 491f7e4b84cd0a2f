// The benchmark's harness: runs a program in a pseudo-terminal of its own
// (80x25) and measures how soon it shows its first screen, what it costs
// while it runs (CPU from /proc, bytes written to the terminal, peak
// memory) and how fast it answers keys (from writing a key byte to the first
// byte of the screen update).
//
//   gurdo_pty_bench [--first-screen TEXT] [--start-keys BYTES]
//                   [--idle SECONDS] [--play-keys BYTES --key-every-ms N]
//                   [--keys N] [--key-bytes BYTES | --arrows] [--quit-signal]
//                   -- PROGRAM [ARGS]
// --first-screen: the first screen is drawn once the output holds TEXT.
// --start-keys: typed once after start-up (to reach a game, say), followed
// by a few seconds to settle. --play-keys: typed one at a time, in turn,
// during the idle stretch. --keys: the latency keys are the given bytes in
// turn, or Right and Left in turn as an xterm sends them. The program is
// left with ESC, or with SIGTERM after --quit-signal.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "process_figures.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Reads whatever the program wrote within timeout_ms; returns the count,
// and keeps the bytes when asked to.
size_t ReadOutput(int master, int timeout_ms, std::string* kept = nullptr) {
  pollfd fd{master, POLLIN, 0};
  if (poll(&fd, 1, timeout_ms) <= 0) return 0;
  char buffer[65536];
  const ssize_t count = read(master, buffer, sizeof buffer);
  if (count <= 0) return 0;
  if (kept != nullptr) kept->append(buffer, static_cast<size_t>(count));
  return static_cast<size_t>(count);
}

// Reads until the program has been quiet for quiet_ms.
size_t DrainUntilQuiet(int master, int quiet_ms) {
  size_t total = 0;
  for (size_t count; (count = ReadOutput(master, quiet_ms)) > 0;) total += count;
  return total;
}

bool WriteKey(int master, const std::string& key) {
  return write(master, key.data(), key.size()) == static_cast<ssize_t>(key.size());
}

}  // namespace

int main(int argc, char** argv) {
  double idle_seconds = 20;
  int key_count = 0;
  std::vector<std::string> keys = {"a", "b"};
  std::string first_screen_text;
  std::string start_keys;
  std::string play_keys;
  int key_every_ms = 250;
  bool quit_signal = false;
  int first_program_arg = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--idle" && i + 1 < argc) {
      idle_seconds = std::atof(argv[++i]);
    } else if (arg == "--first-screen" && i + 1 < argc) {
      first_screen_text = argv[++i];
    } else if (arg == "--start-keys" && i + 1 < argc) {
      start_keys = argv[++i];
    } else if (arg == "--play-keys" && i + 1 < argc) {
      play_keys = argv[++i];
    } else if (arg == "--key-every-ms" && i + 1 < argc) {
      key_every_ms = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--quit-signal") {
      quit_signal = true;
    } else if (arg == "--keys" && i + 1 < argc) {
      key_count = std::atoi(argv[++i]);
    } else if (arg == "--key-bytes" && i + 1 < argc) {
      keys.clear();
      for (const char* p = argv[++i]; *p != '\0'; ++p) keys.emplace_back(1, *p);
    } else if (arg == "--arrows") {
      keys = {"\033OC", "\033OD"};
    } else if (arg == "--") {
      first_program_arg = i + 1;
      break;
    }
  }
  if (first_program_arg < 0 || first_program_arg >= argc || keys.empty()) {
    std::fprintf(stderr,
                 "usage: gurdo_pty_bench [--first-screen TEXT] [--start-keys B] [--idle S]\n"
                 "         [--play-keys B --key-every-ms N] [--keys N] [--key-bytes B | --arrows]\n"
                 "         [--quit-signal] -- PROGRAM [ARGS]\n");
    return 2;
  }

  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const auto launched = Clock::now();
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) {
    std::perror("forkpty");
    return 2;
  }
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    execv(argv[first_program_arg], argv + first_program_arg);
    std::perror("execv");
    _exit(127);
  }

  // Start-up: the first picture, then a second to settle (blinking cells
  // never go quiet).
  size_t startup_bytes = 0;
  if (!first_screen_text.empty()) {
    std::string shown;
    while (shown.find(first_screen_text) == std::string::npos && SecondsSince(launched) < 5) {
      startup_bytes += ReadOutput(master, 50, &shown);
    }
    if (shown.find(first_screen_text) != std::string::npos) {
      std::printf("first_screen_ms %.2f\n", SecondsSince(launched) * 1000);
    }
  } else {
    startup_bytes = ReadOutput(master, 5000);
  }
  auto settle_start = Clock::now();
  while (SecondsSince(settle_start) < 1.0) startup_bytes += ReadOutput(master, 50);
  std::printf("startup_bytes %zu\n", startup_bytes);
  if (!start_keys.empty()) {
    WriteKey(master, start_keys);
    settle_start = Clock::now();
    while (SecondsSince(settle_start) < 3.0) ReadOutput(master, 50);
  }

  if (idle_seconds > 0) {
    const uint64_t cpu_before = CpuNs(pid);
    const auto start = Clock::now();
    size_t idle_bytes = 0;
    size_t keys_typed = 0;
    auto next_key = start;
    while (SecondsSince(start) < idle_seconds) {
      if (!play_keys.empty() && Clock::now() >= next_key) {
        WriteKey(master, std::string(1, play_keys[keys_typed % play_keys.size()]));
        ++keys_typed;
        next_key += std::chrono::milliseconds(key_every_ms);
      }
      idle_bytes += ReadOutput(master, play_keys.empty() ? 100 : 10);
    }
    const double elapsed = SecondsSince(start);
    const double cpu_seconds = static_cast<double>(CpuNs(pid) - cpu_before) / 1e9;
    std::printf("idle_seconds %.1f\n", elapsed);
    if (keys_typed > 0) std::printf("play_keys_typed %zu\n", keys_typed);
    std::printf("cpu_percent_of_one_core %.4f\n", 100.0 * cpu_seconds / elapsed);
    std::printf("terminal_bytes_per_second %.1f\n", static_cast<double>(idle_bytes) / elapsed);
  }

  if (key_count > 0) {
    std::vector<double> latencies_ms;
    uint32_t random = 12345;
    int missed = 0;
    for (int i = 0; i < key_count; ++i) {
      const std::string& key = keys[static_cast<size_t>(i) % keys.size()];
      const auto sent = Clock::now();
      if (write(master, key.data(), key.size()) != static_cast<ssize_t>(key.size())) break;
      if (ReadOutput(master, 1000) == 0) {
        ++missed;
        continue;
      }
      latencies_ms.push_back(SecondsSince(sent) * 1000);
      DrainUntilQuiet(master, 5);
      // Keys land at every phase of the clock tick.
      random = random * 1103515245u + 12345u;
      const int pause_ms = 20 + static_cast<int>((random >> 16) % 40);
      DrainUntilQuiet(master, pause_ms);
    }
    std::printf("keys %zu (no answer: %d)\n", latencies_ms.size(), missed);
    std::printf("latency_median_ms %.3f\n", Percentile(latencies_ms, 0.5));
    std::printf("latency_p99_ms %.3f\n", Percentile(latencies_ms, 0.99));
    std::printf("latency_max_ms %.3f\n", Percentile(latencies_ms, 1.0));
  }

  std::printf("peak_memory_kb %ld\n", PeakMemoryKb(pid));

  // ESC leaves the program; give it a moment, then make sure.
  if (quit_signal) {
    kill(pid, SIGTERM);
  } else {
    WriteKey(master, "\033");
  }
  int status = 0;
  const auto leave_start = Clock::now();
  while (waitpid(pid, &status, WNOHANG) == 0) {
    DrainUntilQuiet(master, 20);
    if (SecondsSince(leave_start) > 3) {
      kill(pid, SIGTERM);
      waitpid(pid, &status, 0);
      break;
    }
  }
  std::printf("exit_status %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  close(master);
  return 0;
}
