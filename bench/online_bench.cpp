// The benchmark's harness for online play: runs the devices of one room,
// each in a pseudo-terminal of its own, and measures what each costs while
// idle (CPU from /proc) and how soon a key typed on the first device (the
// host) shows on every device's picture. The keys are typed in the
// calculator, which draws nothing between keys: the first byte a device
// writes after a key is its answer.
//
//   gurdo_online_bench [--keys N] [--idle SECONDS] [--menu-idle SECONDS]
//                      [--relay-pid PID] --device ONE_WAY_MS 'SHELL COMMAND' ...
//   gurdo_online_bench --rtt ADDRESS [COUNT]
// Each device's command runs under sh -c and should exec the program. The
// devices start in order, each once the one before shows its menu. --rtt
// measures the wire's round trip alone: a TCP connection to a closed port
// of ADDRESS is refused one round trip after it is asked for.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "process_figures.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kTickMs = 1000.0 * 65536.0 / 1193182.0;  // the PC clock's tick

double MsSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

struct Device {
  double one_way_ms = 0;
  std::string command;
  pid_t pid = -1;
  int master = -1;
  std::string shown;  // kept only while waiting for a text
  std::vector<double> answer_ms;
  int missed = 0;
};

// Reads what the device wrote within timeout_ms; the count of bytes.
size_t ReadOutput(Device& device, int timeout_ms, bool keep = false) {
  pollfd fd{device.master, POLLIN, 0};
  if (poll(&fd, 1, timeout_ms) <= 0) return 0;
  char buffer[65536];
  const ssize_t count = read(device.master, buffer, sizeof buffer);
  if (count <= 0) return 0;
  if (keep) device.shown.append(buffer, static_cast<size_t>(count));
  return static_cast<size_t>(count);
}

bool WaitForText(Device& device, const std::string& text, double timeout_ms) {
  device.shown.clear();
  const auto start = Clock::now();
  while (device.shown.find(text) == std::string::npos && MsSince(start) < timeout_ms) ReadOutput(device, 50, true);
  return device.shown.find(text) != std::string::npos;
}

void DrainAll(std::vector<Device>& devices, double ms) {
  const auto start = Clock::now();
  while (MsSince(start) < ms) {
    for (Device& device : devices) ReadOutput(device, 5);
  }
}

bool Start(Device& device) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  device.pid = forkpty(&device.master, nullptr, nullptr, &size);
  if (device.pid < 0) return false;
  if (device.pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    execl("/bin/sh", "sh", "-c", device.command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return true;
}

// The round trip to `address`, median of `count` refused connections to
// its discard port (nothing listens there); -1 when none was refused.
double RoundTripMs(const char* address, int count) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(9);
  if (inet_pton(AF_INET, address, &to.sin_addr) != 1) return -1;
  std::vector<double> trips;
  for (int i = 0; i < count; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    const auto start = Clock::now();
    const int result = connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    const double ms = MsSince(start);
    if (result != 0 && errno == ECONNREFUSED) trips.push_back(ms);
    close(fd);
    usleep(50000);
  }
  return Percentile(trips, 0.5);
}

// Each device's CPU, as a percentage of one core, over `seconds` of
// reading what they write.
void PrintIdleCpu(std::vector<Device>& devices, double seconds, pid_t relay_pid, const char* where) {
  std::vector<uint64_t> before;
  for (const Device& device : devices) before.push_back(CpuNs(device.pid));
  const uint64_t relay_before = relay_pid > 0 ? CpuNs(relay_pid) : 0;
  const auto start = Clock::now();
  DrainAll(devices, seconds * 1000);
  const double elapsed_ms = MsSince(start);
  for (size_t n = 0; n < devices.size(); ++n) {
    std::printf("device%zu_%sidle_cpu_percent %.4f\n", n + 1, where,
                100.0 * static_cast<double>(CpuNs(devices[n].pid) - before[n]) / 1e6 / elapsed_ms);
  }
  if (relay_pid > 0) {
    std::printf("relay_%sidle_cpu_percent %.4f\n", where,
                100.0 * static_cast<double>(CpuNs(relay_pid) - relay_before) / 1e6 / elapsed_ms);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--rtt") {
    std::printf("rtt_ms %.2f\n", RoundTripMs(argv[2], argc >= 4 ? std::atoi(argv[3]) : 20));
    return 0;
  }
  int key_count = 60;
  double idle_seconds = 20;
  double menu_idle_seconds = 0;
  pid_t relay_pid = -1;
  std::vector<Device> devices;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--keys" && i + 1 < argc) {
      key_count = std::atoi(argv[++i]);
    } else if (arg == "--idle" && i + 1 < argc) {
      idle_seconds = std::atof(argv[++i]);
    } else if (arg == "--menu-idle" && i + 1 < argc) {
      menu_idle_seconds = std::atof(argv[++i]);
    } else if (arg == "--relay-pid" && i + 1 < argc) {
      relay_pid = std::atoi(argv[++i]);
    } else if (arg == "--device" && i + 2 < argc) {
      Device device;
      device.one_way_ms = std::atof(argv[++i]);
      device.command = argv[++i];
      devices.push_back(std::move(device));
    } else {
      std::fprintf(stderr, "usage: gurdo_online_bench [--keys N] [--idle S] [--relay-pid PID] --device MS COMMAND...\n");
      return 2;
    }
  }
  if (devices.empty()) return 2;
  signal(SIGPIPE, SIG_IGN);

  for (size_t n = 0; n < devices.size(); ++n) {
    if (!Start(devices[n]) || !WaitForText(devices[n], "HIGH:", 20000)) {
      std::fprintf(stderr, "device %zu did not show its menu\n", n + 1);
      return 1;
    }
  }
  if (menu_idle_seconds > 0) {
    DrainAll(devices, 3000);
    PrintIdleCpu(devices, menu_idle_seconds, relay_pid, "menu_");
  }
  Device& host = devices[0];
  // Enter on "RPN" (a first start) opens the calculator on every device.
  if (write(host.master, "\r", 1) != 1) return 1;
  for (size_t n = 0; n < devices.size(); ++n) {
    if (!WaitForText(devices[n], "RPN-calc", 20000)) {
      std::fprintf(stderr, "device %zu did not open the calculator\n", n + 1);
      return 1;
    }
  }
  DrainAll(devices, 3000);

  if (idle_seconds > 0) PrintIdleCpu(devices, idle_seconds, relay_pid, "");

  // Keys on the host, one at a time: a digit and Backspace in turn. Each
  // device's answer is the first byte it writes after the key.
  uint32_t random = 12345;
  for (int k = 0; k < key_count; ++k) {
    const char key = k % 2 == 0 ? '1' : '\x7f';
    const auto sent = Clock::now();
    if (write(host.master, &key, 1) != 1) break;
    std::vector<bool> answered(devices.size(), false);
    size_t waiting = devices.size();
    while (waiting > 0 && MsSince(sent) < 3000) {
      for (size_t n = 0; n < devices.size(); ++n) {
        if (answered[n] || ReadOutput(devices[n], 1) == 0) continue;
        answered[n] = true;
        --waiting;
        devices[n].answer_ms.push_back(MsSince(sent));
      }
    }
    for (size_t n = 0; n < devices.size(); ++n) devices[n].missed += answered[n] ? 0 : 1;
    // Keys land at every phase of the clock tick.
    random = random * 1103515245u + 12345u;
    DrainAll(devices, 30 + static_cast<int>((random >> 16) % 60));
  }
  const double host_one_way_ms = host.one_way_ms;
  for (size_t n = 0; n < devices.size(); ++n) {
    const Device& device = devices[n];
    // Behind the relay: from the bundle's publication (the key's way to the
    // relay after it was typed) to the picture, less the way to the device.
    std::vector<double> behind_ticks;
    for (double ms : device.answer_ms) behind_ticks.push_back((ms - host_one_way_ms - device.one_way_ms) / kTickMs);
    std::printf("device%zu_one_way_ms %.0f\n", n + 1, device.one_way_ms);
    std::printf("device%zu_answers %zu (none: %d)\n", n + 1, device.answer_ms.size(), device.missed);
    std::printf("device%zu_key_to_picture_median_ms %.1f\n", n + 1, Percentile(device.answer_ms, 0.5));
    std::printf("device%zu_key_to_picture_p90_ms %.1f\n", n + 1, Percentile(device.answer_ms, 0.9));
    std::printf("device%zu_key_to_picture_p99_ms %.1f\n", n + 1, Percentile(device.answer_ms, 0.99));
    std::printf("device%zu_behind_ticks_median %.2f\n", n + 1, Percentile(behind_ticks, 0.5));
    std::printf("device%zu_behind_ticks_max %.2f\n", n + 1, Percentile(behind_ticks, 1.0));
    std::printf("device%zu_peak_memory_kb %ld\n", n + 1, PeakMemoryKb(device.pid));
  }
  std::printf("tick_ms %.3f\n", kTickMs);

  // ESC leaves the calculator, ESC again the menu; every device ends.
  for (int i = 0; i < 2; ++i) {
    if (write(host.master, "\033", 1) != 1) break;
    DrainAll(devices, 1500);
  }
  for (size_t n = 0; n < devices.size(); ++n) {
    int status = 0;
    const auto start = Clock::now();
    while (waitpid(devices[n].pid, &status, WNOHANG) == 0) {
      ReadOutput(devices[n], 20);
      if (MsSince(start) > 10000) {
        kill(devices[n].pid, SIGTERM);
        waitpid(devices[n].pid, &status, 0);
        break;
      }
    }
    std::printf("device%zu_exit_status %d\n", n + 1, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  return 0;
}
