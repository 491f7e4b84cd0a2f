// The relay's door and its shards: one epoll on the thread that runs the
// relay for the listening socket, the connections not yet handed on, the
// metrics port and a wake-up eventfd; each shard a thread of its own.
//
// Why a door that only looks: a room's connections must meet on one
// thread, and which room a connection wants is in its request line. The
// door peeks at that line (MSG_PEEK, nothing read), so the shard's
// libwebsockets reads the connection from its first byte as if it had
// accepted it itself. A code's shard is the code's hash (ShardOfCode), a
// new room's code is drawn until it falls on the shard chosen for it, so
// no table of rooms is shared and the rooms need no lock.
#include "online/lws/relay_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "online/lws/relay_door.h"
#include "online/lws/relay_shard.h"
#include "online/lws/request_check.h"
#include "pc/clock/bios_clock.h"

namespace {

// Connections accepted in one turn of the door at most, so that a burst
// of them cannot hold up the handing on of those before.
constexpr int kAcceptsPerTurn = 16;
// Out of descriptors, the listening socket rests this long.
constexpr uint64_t kListenRestNs = kNsPerSecond;
// The door looks this far for the end of a request line; a longer line
// goes to any shard, which refuses it.
constexpr size_t kLookBytes = 2048;
// While going away the door looks this often whether the shards are done.
constexpr int kGoingAwayPollMs = 20;

void Watch(int poll_fd, int fd, uint32_t events) {
  epoll_event event{};
  event.events = events;
  event.data.fd = fd;
  epoll_ctl(poll_fd, EPOLL_CTL_ADD, fd, &event);
}

void Wake(int fd) {
  const uint64_t one = 1;
  if (fd >= 0 && write(fd, &one, sizeof one) < 0) {
    // Full only if nobody reads it: the door is awake already.
  }
}

}  // namespace

RelayServer::RelayServer() = default;

RelayServer::~RelayServer() {
  EndShards();
  shards_.clear();
  for (const auto& [fd, waiting] : waiting_) close(fd);
  if (listen_fd_ >= 0) close(listen_fd_);
  if (poll_fd_ >= 0) close(poll_fd_);
  if (wake_fd_ >= 0) close(wake_fd_);
}

bool RelayServer::Start(const RelayOptions& options, std::string& error) {
  options_ = options;
  // Over TLS the request line cannot be read at the door.
  options_.threads = options_.certificate_path.empty() ? std::max(1, options_.threads) : 1;
  options_.connections.total =
      ConnectionsTheDescriptorsAllow(options_.connections.total, options_.site_dir.empty() ? 1 : 2);
  if (options_.served_names.empty()) options_.served_names = OwnNames(options_.interface);
  DoorLimitOptions limits;
  limits.connections = options_.connections;
  limits.max_rooms = options_.max_rooms;
  limits.joins_at_once_per_address = options_.joins_at_once_per_address;
  limits.joins_per_minute_per_address = options_.joins_per_minute_per_address;
  limits.new_rooms_per_address = options_.new_rooms_per_address;
  limits.new_rooms_per_minute = options_.new_rooms_per_minute;
  limits.failed_joins_per_minute = options_.failed_joins_per_minute;
  shared_ = std::make_unique<RelayShared>(limits);
  if (options_.quiet) shared_->log.Silence();
  QuietLibraryLog(options_.quiet);
  port_ = options_.port;
  listen_fd_ = ListenSocket(options_.interface, port_, error);
  if (listen_fd_ < 0) return false;
  if (options_.metrics_port > 0 && !metrics_.Open(options_.metrics_interface, options_.metrics_port, error)) {
    error = "the metrics port: " + error;
    return false;
  }
  const uint64_t start_ns = SteadyNs();
  // The shards' ticks are spread over the tick's length, so that their
  // bursts of sending do not all fall at the same moment.
  for (int i = 0; i < options_.threads; ++i) {
    shards_.push_back(std::make_unique<RelayShard>(options_, i, options_.threads, *shared_));
    const uint64_t phase_ns = TickEdgeNs(1) * static_cast<uint64_t>(i) / static_cast<uint64_t>(options_.threads);
    if (!shards_.back()->Start(port_, start_ns + phase_ns, error)) return false;
  }
  for (const std::string& code : options_.codes) {
    if (shared_->limits.TakeNamedRoom()) shards_[ShardOfCode(code, Threads())]->MakeNamedRoom(code);
  }
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  poll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  if (wake_fd_ < 0 || poll_fd_ < 0) {
    error = "cannot start serving on port " + std::to_string(port_);
    return false;
  }
  Watch(poll_fd_, wake_fd_, EPOLLIN);
  Watch(poll_fd_, listen_fd_, EPOLLIN);
  if (metrics_.IsOpen()) Watch(poll_fd_, metrics_.Fd(), EPOLLIN);
  return true;
}

void RelayServer::Stop() {
  stopping_.store(true);
  Wake(wake_fd_);
}

void RelayServer::GoAway() {
  if (going_away_.exchange(true)) stopping_.store(true);
  Wake(wake_fd_);
}

void RelayServer::Run() {
  for (const auto& shard : shards_) threads_.emplace_back([raw = shard.get()] { raw->Run(); });
  uint64_t next_sweep_ns = SteadyNs() + kNsPerSecond;
  epoll_event events[64];
  while (!stopping_.load()) {
    const uint64_t before = SteadyNs();
    const int wait_ms = gone_by_ns_ != 0 ? kGoingAwayPollMs
                        : next_sweep_ns > before ? static_cast<int>((next_sweep_ns - before) / 1000000 + 1)
                                                 : 0;
    const int ready = epoll_wait(poll_fd_, events, 64, wait_ms);
    const uint64_t now = SteadyNs();
    for (int i = 0; i < ready; ++i) {
      const int fd = events[i].data.fd;
      if (fd == wake_fd_) {
        uint64_t count = 0;
        if (read(wake_fd_, &count, sizeof count) < 0) count = 0;
      } else if (fd == listen_fd_) {
        Accept();
      } else if (metrics_.IsOpen() && fd == metrics_.Fd()) {
        metrics_.Serve([this] { return Figures(); }, going_away_.load(), now);
      } else {
        Look(fd);
      }
    }
    if (going_away_.load() && gone_by_ns_ == 0) BeginGoingAway(now);
    if (gone_by_ns_ != 0) {
      const bool done = std::all_of(shards_.begin(), shards_.end(), [](const auto& s) { return s->Finished(); });
      if (done || now >= gone_by_ns_) {
        shared_->log.Always(done ? "stopped: every room's devices were told, every connection closed"
                                 : "stopped: connections still open after " + std::to_string(kGoAwaySeconds) +
                                       " s were cut off");
        break;
      }
    }
    if (now >= next_sweep_ns) {
      SweepEverySecond(now);
      next_sweep_ns = now + kNsPerSecond;
    }
  }
  EndShards();
}

void RelayServer::EndShards() {
  for (const auto& shard : shards_) shard->Stop();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

// A few waiting connections, each let in within the limits and looked at,
// or closed at once. Out of descriptors, the listening socket rests a
// while rather than being polled again at once.
void RelayServer::Accept() {
  for (int i = 0; i < kAcceptsPerTurn && listen_fd_ >= 0; ++i) {
    sockaddr_in from{};
    socklen_t size = sizeof from;
    const int fd = accept4(listen_fd_, reinterpret_cast<sockaddr*>(&from), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
    const uint64_t now = SteadyNs();
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        shared_->log.Event(std::string("cannot accept connections for a while: ") + std::strerror(errno), now);
        listen_paused_until_ns_ = now + kListenRestNs;
        epoll_event event{};
        event.data.fd = listen_fd_;
        epoll_ctl(poll_fd_, EPOLL_CTL_MOD, listen_fd_, &event);
      }
      return;
    }
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    const std::string address = text;
    const ConnectionLimiter::Verdict verdict = shared_->limits.TryOpen(address, now);
    if (verdict != ConnectionLimiter::kOpen) {
      close(fd);
      shared_->Refused(address, RefusalText(verdict), now);
      continue;
    }
    waiting_[fd] = Waiting{address, now};
    if (!options_.certificate_path.empty()) {
      HandTo(fd, 0);
      continue;
    }
    // Edge-triggered: peeking reads nothing, and each new piece of the
    // request wakes the door once.
    Watch(poll_fd_, fd, EPOLLIN | EPOLLET | EPOLLRDHUP);
    Look(fd);
  }
}

// The connection's request line, if it is in: the shard it goes to.
void RelayServer::Look(int fd) {
  if (waiting_.count(fd) == 0) return;
  char bytes[kLookBytes];
  const ssize_t n = recv(fd, bytes, sizeof bytes, MSG_PEEK);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
    Drop(fd, "");
    return;
  }
  if (n < 0) return;
  const char* end = static_cast<const char*>(std::memchr(bytes, '\n', static_cast<size_t>(n)));
  if (end == nullptr && static_cast<size_t>(n) < sizeof bytes) return;
  const char* line_end = end != nullptr ? end : bytes + n;
  HandTo(fd, ShardForRequest(std::string(static_cast<const char*>(bytes), line_end)));
}

int RelayServer::ShardForRequest(const std::string& request_line) {
  const int shards = Threads();
  RoomRequest request;
  if (request_line.rfind("GET ", 0) == 0) {
    const std::string target = request_line.substr(4, request_line.find(' ', 4) - 4);
    request = RoomForPath(target.substr(0, target.find('?')), options_.rooms_on_demand);
  }
  if (request.kind == RoomRequest::kCode) return ShardOfCode(request.code, shards);
  if (request.kind == RoomRequest::kNewRoom) {
    // The shard with the fewest rooms; of equals, the next in turn.
    int best = next_shard_ % shards;
    for (int step = 0; step < shards; ++step) {
      const int i = (next_shard_ + step) % shards;
      if (shards_[i]->Figures().rooms.load() < shards_[best]->Figures().rooms.load()) best = i;
    }
    next_shard_ = best + 1;
    return best;
  }
  return next_shard_++ % shards;
}

void RelayServer::HandTo(int fd, int shard) {
  const auto found = waiting_.find(fd);
  if (found == waiting_.end()) return;
  epoll_ctl(poll_fd_, EPOLL_CTL_DEL, fd, nullptr);
  shards_[shard]->Hand(fd, found->second.address, found->second.opened_ns);
  waiting_.erase(found);
}

void RelayServer::Drop(int fd, const std::string& why) {
  const auto found = waiting_.find(fd);
  if (found == waiting_.end()) return;
  if (!why.empty()) shared_->log.Event("closed " + found->second.address + ": " + why, SteadyNs());
  epoll_ctl(poll_fd_, EPOLL_CTL_DEL, fd, nullptr);
  close(fd);
  shared_->limits.Closed(found->second.address);
  waiting_.erase(found);
}

// Once a second: the addresses no longer connecting are let go, the
// listening socket polled again after a rest, a connection that has not
// said what it wants in time closed.
void RelayServer::SweepEverySecond(uint64_t now) {
  shared_->limits.Forget(now);
  if (listen_paused_until_ns_ != 0 && now >= listen_paused_until_ns_ && listen_fd_ >= 0) {
    listen_paused_until_ns_ = 0;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = listen_fd_;
    epoll_ctl(poll_fd_, EPOLL_CTL_MOD, listen_fd_, &event);
  }
  const uint64_t http_ns = static_cast<uint64_t>(options_.http_seconds) * kNsPerSecond;
  std::vector<int> late;
  for (const auto& [fd, waiting] : waiting_) {
    if (now >= waiting.opened_ns + http_ns) late.push_back(fd);
  }
  for (const int fd : late) Drop(fd, "held a connection outside the rooms too long");
  if (metrics_.IsOpen()) metrics_.Serve([this] { return Figures(); }, going_away_.load(), now);
}

// No more connections are taken (a proxy finds the port closed); the
// shards stop their rooms and close their connections.
void RelayServer::BeginGoingAway(uint64_t now) {
  shared_->log.Always("going away: no more joins, every room's devices told; the end within " +
                      std::to_string(kGoAwaySeconds) + " s");
  gone_by_ns_ = now + static_cast<uint64_t>(kGoAwaySeconds) * kNsPerSecond;
  epoll_ctl(poll_fd_, EPOLL_CTL_DEL, listen_fd_, nullptr);
  close(listen_fd_);
  listen_fd_ = -1;
  std::vector<int> waiting;
  for (const auto& [fd, entry] : waiting_) waiting.push_back(fd);
  for (const int fd : waiting) Drop(fd, "");
  for (const auto& shard : shards_) shard->GoAway();
}

std::string RelayServer::Figures() {
  RelayFigures figures;
  for (const auto& shard : shards_) figures.shards.push_back(&shard->Figures());
  figures.refused = shared_->refusals.Counts();
  figures.connections_at_door = static_cast<int64_t>(waiting_.size());
  figures.going_away = going_away_.load();
  return MetricsText(figures);
}
