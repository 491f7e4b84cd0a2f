// A handful of operator's connections at once, each with one small
// request read within a few seconds; the answer is written at once.
#include "online/lws/metrics_port.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "online/lws/relay_door.h"
#include "pc/clock/bios_clock.h"

namespace {

// Serves a small HTTP port through one epoll descriptor, on the caller's thread. Open makes the
// listening socket and the epoll, and must succeed before Serve is called. Each Serve handles what
// is ready: Accept enters a connection in clients_ with its opening time, and Read gathers its
// request until it can be answered. Read and the time limit in Serve both end a client through
// Drop, which keeps the epoll, the descriptors and the map in step.
constexpr size_t kMostClients = 32;
constexpr size_t kMostRequestBytes = 4096;
constexpr uint64_t kClientNs = 5 * kNsPerSecond;

const char* StatusText(int status) {
  switch (status) {
    case 200: return "OK";
    case 503: return "Service Unavailable";
    case 405: return "Method Not Allowed";
    default: return "Not Found";
  }
}

}  // namespace

MetricsAnswer AnswerMetricsRequest(const std::string& request_line, const MetricsPort::Figures& figures,
                                   bool going_away) {
  // A search from position 0 can match only at the very start, so this is a prefix test.
  if (request_line.rfind("GET ", 0) != 0) return {405, "GET only\n"};
  const size_t end = request_line.find(' ', 4);
  // In "GET /health HTTP/1.1" the second space is at 11, so seven characters from 4 are the path.
  // A query stays part of it, so "/metrics?x" gets 404.
  const std::string path = request_line.substr(4, end == std::string::npos ? std::string::npos : end - 4);
  if (path == "/metrics") return {200, figures()};
  if (path == "/health") return going_away ? MetricsAnswer{503, "going away\n"} : MetricsAnswer{200, "ok\n"};
  return {404, "/metrics or /health\n"};
}

MetricsPort::~MetricsPort() {
  for (const auto& [fd, client] : clients_) close(fd);
  if (listen_fd_ >= 0) close(listen_fd_);
  if (poll_fd_ >= 0) close(poll_fd_);
}

bool MetricsPort::Open(const std::string& interface, int port, std::string& error) {
  port_ = port;
  // ListenSocket writes the port it got back into port_, so asking for 0 leaves the real one for
  // Port().
  listen_fd_ = ListenSocket(interface, port_, error);
  if (listen_fd_ < 0) return false;
  poll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = listen_fd_;
  if (poll_fd_ < 0 || epoll_ctl(poll_fd_, EPOLL_CTL_ADD, listen_fd_, &event) != 0) {
    error = "cannot watch the metrics port";
    return false;
  }
  return true;
}

void MetricsPort::Serve(const Figures& figures, bool going_away, uint64_t now_ns) {
  epoll_event events[16];
  // A timeout of 0 returns at once. Beyond 16 ready descriptors the rest stay ready for the next
  // call.
  const int ready = epoll_wait(poll_fd_, events, 16, 0);
  for (int i = 0; i < ready; ++i) {
    if (events[i].data.fd == listen_fd_) {
      Accept(now_ns);
    } else {
      Read(events[i].data.fd, figures, going_away);
    }
  }
  for (auto it = clients_.begin(); it != clients_.end();) {
    const int fd = it->first;
    // Moved on before Drop erases the entry, which would leave the iterator invalid.
    ++it;
    // A client accepted at 10 s goes in the first Serve after 15 s, so Serve must also be called
    // when nothing is ready.
    if (now_ns > clients_.at(fd).opened_ns + kClientNs) Drop(fd);
  }
}

void MetricsPort::Accept(uint64_t now_ns) {
  for (;;) {
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    // One too many is accepted and closed; left waiting, it would keep the listening socket
    // readable and wake the caller again and again.
    if (clients_.size() >= kMostClients) {
      close(fd);
      continue;
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    if (epoll_ctl(poll_fd_, EPOLL_CTL_ADD, fd, &event) != 0) {
      close(fd);
      continue;
    }
    clients_[fd] = Client{"", now_ns};
  }
}

void MetricsPort::Read(int fd, const Figures& figures, bool going_away) {
  const auto found = clients_.find(fd);
  if (found == clients_.end()) return;
  std::string& request = found->second.request;
  char bytes[1024];
  const ssize_t n = recv(fd, bytes, sizeof bytes, 0);
  if (n <= 0) {
    Drop(fd);
    return;
  }
  request.append(bytes, static_cast<size_t>(n));
  // Answered once its headers are in, so that closing leaves nothing unread.
  const bool whole = request.find("\r\n\r\n") != std::string::npos || request.find("\n\n") != std::string::npos;
  // A request without an end to its headers is answered once it reaches the limit, so at most 4095
  // + 1024 bytes are held.
  if (!whole && request.size() < kMostRequestBytes) return;
  const MetricsAnswer answer = AnswerMetricsRequest(request.substr(0, request.find_first_of("\r\n")), figures,
                                                    going_away);
  const std::string type = answer.status == 200 && answer.body.rfind("# HELP", 0) == 0
                               ? "text/plain; version=0.0.4; charset=utf-8"
                               : "text/plain; charset=utf-8";
  const std::string reply = "HTTP/1.1 " + std::to_string(answer.status) + " " + StatusText(answer.status) +
                            "\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(answer.body.size()) +
                            "\r\nConnection: close\r\n\r\n" + answer.body;
  // Without MSG_NOSIGNAL a client already gone could end the whole process by SIGPIPE.
  send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
  Drop(fd);
}

// Erases the client's entry, so a reference into it, such as Read's request, must not be used
// afterwards.
void MetricsPort::Drop(int fd) {
  epoll_ctl(poll_fd_, EPOLL_CTL_DEL, fd, nullptr);
  close(fd);
  clients_.erase(fd);
}
