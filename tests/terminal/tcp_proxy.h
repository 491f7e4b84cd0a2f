// A TCP proxy on loopback for the tests, on a thread of its own: every
// connection to its port is passed on to a target port, both ways, until
// the test cuts them all (as a lost network would) while it listens on.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// Relays loopback TCP connections to a target port, so that a test can break them while the port
// goes on accepting. The constructor binds and listens before it starts the thread, so Port()
// holds and clients can queue as soon as the object exists. Serve() then polls the listener and
// both ends of each pair, hands new clients to Accept() and copies bytes across. That thread and
// the caller of Cut() share pairs_, so mutex_ guards it.
class TcpProxy {
 public:
  explicit TcpProxy(int target_port) : target_port_(target_port) {
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listen_fd_, 16);
    // The address was bound with port 0, which lets the kernel pick a free port; this reads back
    // its choice.
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TcpProxy() {
    // The join comes first, so the thread can neither add a pair after Cut() nor poll the listener
    // once it is closed.
    stopping_ = true;
    thread_.join();
    Cut();
    close(listen_fd_);
  }
  int Port() const { return port_; }

  // Every connection through it ends at once, both sides.
  void Cut() {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [a, b] : pairs_) {
      shutdown(a, SHUT_RDWR);
      shutdown(b, SHUT_RDWR);
      close(a);
      close(b);
    }
    pairs_.clear();
  }

 private:
  void Serve() {
    while (!stopping_) {
      std::vector<pollfd> fds{{listen_fd_, POLLIN, 0}};
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [a, b] : pairs_) {
          fds.push_back({a, POLLIN, 0});
          fds.push_back({b, POLLIN, 0});
        }
      }
      // The lock is not held during the wait, so Cut() need not sit it out; the 50 ms limit bounds
      // how long a stop goes unnoticed.
      if (poll(fds.data(), fds.size(), 50) <= 0) continue;
      const std::lock_guard<std::mutex> lock(mutex_);
      if (fds[0].revents & POLLIN) Accept();
      for (size_t i = 1; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        // Looked up afresh: Cut() or an earlier turn of this loop may have closed the pair since
        // the list was built.
        for (auto it = pairs_.begin(); it != pairs_.end(); ++it) {
          const int from = fds[i].fd;
          if (it->first != from && it->second != from) continue;
          const int to = it->first == from ? it->second : it->first;
          char bytes[16384];
          const ssize_t got = read(from, bytes, sizeof bytes);
          // End of stream, an error or an incomplete send drops both sides. The erase invalidates
          // the iterator, so the loop must break after it.
          if (got <= 0 || send(to, bytes, static_cast<size_t>(got), MSG_NOSIGNAL) != got) {
            close(it->first);
            close(it->second);
            pairs_.erase(it);
          }
          break;
        }
      }
    }
  }
  // Runs with mutex_ held by Serve(), as it appends to pairs_.
  void Accept() {
    const int client = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(target_port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(client);
      close(server);
      return;
    }
    pairs_.emplace_back(client, server);
  }

  int target_port_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::pair<int, int>> pairs_;
};
