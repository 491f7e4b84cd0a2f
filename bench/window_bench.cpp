// The window machine's costs under a private Xvfb, for make bench: start to
// the first picture, CPU at the menu and in a four-player game, key to
// picture. Prints "name value" lines.
//   gurdo_window_bench GURDO start|menu|latency|game
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "process_figures.h"
#include "window/x_display.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kScale = 3;  // the first scale on a 1280x1024 screen

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class Bench {
 public:
  explicit Bench(std::string gurdo) : gurdo_(std::move(gurdo)) {}
  ~Bench() { Stop(); }

  bool StartDisplay() { return x_.Start(); }

  // Starts the program in a fresh folder (no settings file).
  void Launch() {
    const std::string dir = "run" + std::to_string(++runs_);
    std::filesystem::create_directory(dir);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const std::string path = std::filesystem::absolute(gurdo_).string();
    const std::string cd_and_run = "cd '" + dir + "' && exec '" + path + "' --window";
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                    const_cast<char*>(cd_and_run.c_str()), nullptr};
    posix_spawnp(&pid_, "sh", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
  }

  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = 0;
    window_ = 0;
  }

  bool WaitForWindow() {
    const auto start = Clock::now();
    window_ = 0;
    while ((window_ = x_.FindWindow("Gurdo")) == 0) {
      if (MsSince(start) > 5000) return false;
      Sleep(1);
    }
    return true;
  }

  // Whether the top-left pixel of a cell is lit: the top pixel row of a
  // glyph is dark, so it is lit in a reverse cell only.
  bool CellLit(int column, int row) { return x_.PixelLit(window_, column * 8 * kScale, row * 16 * kScale); }

  void Key(KeySym key) { x_.SendKey(window_, key); }

  pid_t pid() const { return pid_; }

 private:
  std::string gurdo_;
  XDisplay x_;
  pid_t pid_ = 0;
  Window window_ = 0;
  int runs_ = 0;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Percentile99(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, values.size() * 99 / 100)];
}

double CpuPercent(pid_t pid, int seconds, const std::function<void()>& every_250_ms = {}) {
  const uint64_t before = CpuNs(pid);
  const auto start = Clock::now();
  for (int quarter = 0; quarter < seconds * 4; ++quarter) {
    if (every_250_ms) every_250_ms();
    std::this_thread::sleep_until(start + std::chrono::milliseconds(250 * (quarter + 1)));
  }
  return static_cast<double>(CpuNs(pid) - before) / (MsSince(start) * 1e6) * 100;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gurdo_window_bench GURDO start|menu|latency|game\n");
    return 2;
  }
  Bench bench(argv[1]);
  if (!bench.StartDisplay()) {
    std::fprintf(stderr, "window bench: Xvfb is not installed\n");
    return 1;
  }
  const std::string what = argv[2];
  if (what == "start") {
    // Start to the title row's reverse bar in the window.
    std::vector<double> ms;
    for (int i = 0; i < 10; ++i) {
      const auto start = Clock::now();
      bench.Launch();
      // The window is looked for anew each time: SDL may make it twice.
      while (!bench.WaitForWindow() || !bench.CellLit(0, 0)) {
        if (MsSince(start) > 5000) return 1;
      }
      ms.push_back(MsSince(start));
      bench.Stop();
    }
    std::printf("start_median_ms %.1f\nstart_max_ms %.1f\n", Median(ms),
                *std::max_element(ms.begin(), ms.end()));
  } else if (what == "menu") {
    bench.Launch();
    if (!bench.WaitForWindow()) return 1;
    Sleep(2000);
    std::printf("cpu_percent_of_one_core %.3f\n", CpuPercent(bench.pid(), 20));
  } else if (what == "latency") {
    // Right selects "1" (column 13 of row 10) and Left gives it back to RPN.
    bench.Launch();
    if (!bench.WaitForWindow()) return 1;
    Sleep(1000);
    std::vector<double> ms;
    for (int i = 0; i < 100; ++i) {
      const bool right = i % 2 == 0;
      const auto start = Clock::now();
      bench.Key(right ? XK_Right : XK_Left);
      while (bench.CellLit(13, 10) != right) {
        if (MsSince(start) > 2000) return 1;
      }
      ms.push_back(MsSince(start));
      Sleep(30);
    }
    std::printf("latency_median_ms %.2f\nlatency_p99_ms %.2f\n", Median(ms), Percentile99(ms));
  } else if (what == "game") {
    bench.Launch();
    if (!bench.WaitForWindow()) return 1;
    Sleep(1000);
    for (const KeySym key : {XK_Right, XK_Right, XK_Right, XK_Right, XK_Return}) bench.Key(key);
    Sleep(3000);
    // Each seat's aim and fire key in turn, and Y for "Try Again?".
    const KeySym play[] = {XK_c, XK_b, XK_q, XK_z, XK_3, XK_9, XK_7, XK_r, XK_y};
    size_t next = 0;
    std::printf("cpu_percent_of_one_core %.3f\n", CpuPercent(bench.pid(), 60, [&] {
                  bench.Key(play[next++ % std::size(play)]);
                }));
  }
  return 0;
}
