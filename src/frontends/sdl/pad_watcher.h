// A thread that sleeps on the pads' device files, on /dev/input for pads
// plugged in or out, and on the tests' pad script, and says when SDL's pads
// are to be looked at: so no pad costs no wake-up at all, and a pad wakes
// the program only when it reports. A pad whose file cannot be watched is
// looked at every kUnwatchedPollNs, the rate most pads report at.
#pragma once

#include <poll.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PadWatcher {
 public:
  static constexpr uint64_t kUnwatchedPollNs = 8000000;  // 125 reports a second
  // After a device file comes or goes, SDL may learn of it a little later
  // (udev names it first): looks then, and no more.
  static constexpr uint64_t kPlugLooksNs[] = {100000000, 500000000, 2000000000};

  // `wake` is called on the watcher's thread whenever the pads may have news.
  explicit PadWatcher(std::function<void()> wake);
  ~PadWatcher();
  PadWatcher(const PadWatcher&) = delete;
  PadWatcher& operator=(const PadWatcher&) = delete;

  // Starts the thread; with a script path (a FIFO) its lines are read too.
  void Start(const std::string& script_path);
  void Stop();

  // The device files of the pads open now; those that cannot be read are
  // looked at by time.
  void WatchPads(const std::vector<std::string>& paths);

  // The script's whole lines read since the last call.
  std::vector<std::string> TakeScriptLines();

 private:
  struct PadFile {
    std::string path;
    int fd;  // -1: looked at by time
  };

  void Run();
  void Signal(uint64_t what);
  bool ReadScript();
  uint64_t NextPlugLookNs() const;

  std::function<void()> wake_;
  std::thread thread_;
  int control_fd_ = -1;  // an eventfd: stop, or the pads changed
  int inotify_fd_ = -1;
  int script_fd_ = -1;
  std::string script_part_;  // a line not yet ended

  std::mutex mutex_;  // guards the two below
  std::vector<std::string> wanted_paths_;
  std::vector<std::string> script_lines_;

  std::vector<PadFile> pads_;  // the thread's own
  std::vector<uint64_t> plug_looks_ns_;  // the thread's own
  std::atomic<bool> stopping_{false};
};
