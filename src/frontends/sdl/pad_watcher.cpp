// The pads' watcher thread: poll(2) on the files, no timeout unless a pad
// cannot be watched or a device file has just come or gone.
#include "frontends/sdl/pad_watcher.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "pc/clock/bios_clock.h"

namespace {

// Runs one thread that sleeps in poll and calls wake_ when a pad, the script or the input folder
// has news. Callers talk to it through wanted_paths_ and script_lines_, both under mutex_, and
// through the control descriptor, which ends its sleep. The thread alone opens and closes pad
// files while it runs; Stop closes what is left after joining it. Pad input is read only to be
// thrown away, as the wake itself is the message.
constexpr const char* kInputFolder = "/dev/input";
// The thread drains these numbers without looking at them: a stop is known by stopping_, and a new
// pad list is taken up at each pass.
constexpr uint64_t kStop = 1;
constexpr uint64_t kPadsChanged = 2;

// Reads everything waiting on a non-blocking file; false when it is gone.
bool Drain(int fd) {
  char bytes[1024];
  for (;;) {
    const ssize_t count = read(fd, bytes, sizeof bytes);
    if (count > 0) continue;
    // EAGAIN means all was read. After EINTR anything left makes the next poll return at once. A
    // count of 0 is the end of the file and gives false.
    return count < 0 && (errno == EAGAIN || errno == EINTR);
  }
}

}  // namespace

PadWatcher::PadWatcher(std::function<void()> wake) : wake_(std::move(wake)) {}

PadWatcher::~PadWatcher() { Stop(); }

void PadWatcher::Start(const std::string& script_path) {
  control_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  inotify_fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  // Without a watch on the folder the descriptor becomes -1, and Run leaves it out of its poll.
  if (inotify_fd_ >= 0 && inotify_add_watch(inotify_fd_, kInputFolder, IN_CREATE | IN_DELETE | IN_ATTRIB) < 0) {
    close(inotify_fd_);
    inotify_fd_ = -1;
  }
  // Read and write, so that the script's writers coming and going is no
  // end of it.
  if (!script_path.empty()) script_fd_ = open(script_path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  // Started last, because Run reads the descriptors without a lock.
  thread_ = std::thread([this] { Run(); });
}

void PadWatcher::Stop() {
  if (!thread_.joinable()) return;
  Signal(kStop);
  // Only after the join may pads_ and the descriptors be touched here, as the thread uses them
  // without the mutex.
  thread_.join();
  for (const PadFile& pad : pads_) {
    if (pad.fd >= 0) close(pad.fd);
  }
  pads_.clear();
  for (int* fd : {&control_fd_, &inotify_fd_, &script_fd_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

void PadWatcher::Signal(uint64_t what) {
  // Set before the write, so that the thread finds it true when the write wakes it.
  if (what == kStop) stopping_ = true;
  if (control_fd_ >= 0 && write(control_fd_, &what, sizeof what) < 0) {
    // A full counter still wakes the thread.
  }
}

void PadWatcher::WatchPads(const std::vector<std::string>& paths) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wanted_paths_ = paths;
  }
  // Sent after the lock is released; it brings the thread out of poll and back to the top of its
  // loop, where the new list is read.
  Signal(kPadsChanged);
}

std::vector<std::string> PadWatcher::TakeScriptLines() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> lines;
  // The swap empties the shared list under the lock, so each line is handed out once, in the order
  // it was read.
  lines.swap(script_lines_);
  return lines;
}

bool PadWatcher::ReadScript() {
  char bytes[4096];
  bool read_any = false;
  for (;;) {
    const ssize_t count = read(script_fd_, bytes, sizeof bytes);
    if (count <= 0) break;
    read_any = true;
    script_part_.append(bytes, static_cast<size_t>(count));
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Only whole lines move on; the rest waits in script_part_ for its end. Reading "a 1\nb" hands
  // out "a 1" and keeps "b", which a later " 2\n" completes.
  for (size_t end = script_part_.find('\n'); end != std::string::npos; end = script_part_.find('\n')) {
    script_lines_.push_back(script_part_.substr(0, end));
    script_part_.erase(0, end + 1);
  }
  return read_any;
}

uint64_t PadWatcher::NextPlugLookNs() const {
  // UINT64_MAX stands for no look planned, which Run turns into a poll without a timeout.
  uint64_t next = UINT64_MAX;
  for (const uint64_t at : plug_looks_ns_) next = std::min(next, at);
  return next;
}

void PadWatcher::Run() {
  uint64_t next_unwatched_ns = 0;
  while (!stopping_) {
    // The pads' files as last asked for: kept open while wanted.
    {
      std::lock_guard<std::mutex> lock(mutex_);
      std::vector<PadFile> kept;
      for (const std::string& path : wanted_paths_) {
        auto open_one = std::find_if(pads_.begin(), pads_.end(), [&](const PadFile& pad) { return pad.path == path; });
        if (open_one != pads_.end()) {
          kept.push_back(*open_one);
          // The emptied path marks the entry as carried over, so the loop below does not close a
          // descriptor that kept still uses.
          open_one->path.clear();
        } else {
          kept.push_back({path, path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)});
        }
      }
      for (const PadFile& pad : pads_) {
        if (!pad.path.empty() && pad.fd >= 0) close(pad.fd);
      }
      pads_ = std::move(kept);
    }
    std::vector<pollfd> fds = {{control_fd_, POLLIN, 0}};
    if (inotify_fd_ >= 0) fds.push_back({inotify_fd_, POLLIN, 0});
    if (script_fd_ >= 0) fds.push_back({script_fd_, POLLIN, 0});
    const size_t first_pad = fds.size();
    bool any_unwatched = false;
    for (const PadFile& pad : pads_) {
      if (pad.fd >= 0) {
        fds.push_back({pad.fd, POLLIN, 0});
      } else {
        any_unwatched = true;
      }
    }
    const uint64_t now_ns = SteadyNs();
    uint64_t wake_ns = NextPlugLookNs();
    if (any_unwatched) {
      if (next_unwatched_ns == 0) next_unwatched_ns = now_ns + kUnwatchedPollNs;
      wake_ns = std::min(wake_ns, next_unwatched_ns);
    }
    // Rounded up to whole milliseconds, so poll does not return just before the time and spin:
    // 1,500,000 ns left gives 2 ms, and 1 ns gives 1 ms.
    const int timeout_ms = wake_ns == UINT64_MAX ? -1
                           : wake_ns <= now_ns   ? 0
                                                 : static_cast<int>((wake_ns - now_ns + 999999) / 1000000);
    if (poll(fds.data(), fds.size(), timeout_ms) < 0 && errno != EINTR) return;
    bool news = false;
    size_t at = 1;
    if ((fds[0].revents & POLLIN) != 0) Drain(control_fd_);
    // The index moves on only for descriptors that were added, in the same order as above: without
    // inotify the script is at 1, with it at 2.
    if (inotify_fd_ >= 0 && (fds[at++].revents & POLLIN) != 0) {
      Drain(inotify_fd_);
      const uint64_t plugged_ns = SteadyNs();
      // A further event starts the series of looks again from its own time, replacing those still
      // planned.
      plug_looks_ns_.clear();
      for (const uint64_t after_ns : kPlugLooksNs) plug_looks_ns_.push_back(plugged_ns + after_ns);
      news = true;
    }
    // ReadScript stands first so that earlier news cannot keep it from being called.
    if (script_fd_ >= 0 && (fds[at++].revents & POLLIN) != 0) news = ReadScript() || news;
    size_t pad_at = first_pad;
    // pads_ has not changed since fds was filled, so skipping the same closed entries keeps pad_at
    // in step.
    for (PadFile& pad : pads_) {
      if (pad.fd < 0) continue;
      const short revents = fds[pad_at++].revents;
      if (revents == 0) continue;
      news = true;
      // A file gone (the pad pulled out) is watched no more; SDL is told
      // at the look this brings.
      if ((revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 || !Drain(pad.fd)) {
        close(pad.fd);
        pad.fd = -1;
        // With its path emptied the entry no longer matches a wanted path, so a pad still asked
        // for is opened afresh in the next pass.
        pad.path.clear();
      }
    }
    // Read again because poll may have slept for long. All looks due by now are dropped together
    // and bring a single wake.
    const uint64_t after_ns = SteadyNs();
    const auto due = std::remove_if(plug_looks_ns_.begin(), plug_looks_ns_.end(),
                                    [&](uint64_t look_ns) { return look_ns <= after_ns; });
    if (due != plug_looks_ns_.end()) news = true;
    plug_looks_ns_.erase(due, plug_looks_ns_.end());
    if (any_unwatched && after_ns >= next_unwatched_ns) {
      // Counted from now and not from the missed time, so a late pass is not followed by a burst
      // of wakes.
      next_unwatched_ns = after_ns + kUnwatchedPollNs;
      news = true;
    }
    // Called on this thread with the mutex free, so a callback may take script lines or name new
    // pads without a deadlock. It must not call Stop, which would join the thread from within
    // itself.
    if (news && !stopping_) wake_();
  }
}
