// The operator's port of the relay, apart from the public one: GET
// /metrics answers the figures in the Prometheus text format, GET /health
// "ok" while the relay takes joins (503 once it is going away). Plain
// HTTP/1.0-style: one request a connection, answered and closed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class MetricsPort {
 public:
  MetricsPort() = default;
  ~MetricsPort();
  MetricsPort(const MetricsPort&) = delete;
  MetricsPort& operator=(const MetricsPort&) = delete;

  // Listens on the interface (an address or an interface's name) and port.
  bool Open(const std::string& interface, int port, std::string& error);
  bool IsOpen() const { return poll_fd_ >= 0; }
  int Port() const { return port_; }
  // One descriptor for the caller to poll: readable when a client or a
  // new connection waits.
  int Fd() const { return poll_fd_; }

  // The page of figures, and whether the relay is going away.
  using Figures = std::function<std::string()>;
  // Serves what waits, without blocking; clients held too long are closed.
  void Serve(const Figures& figures, bool going_away, uint64_t now_ns);

 private:
  struct Client {
    std::string request;
    uint64_t opened_ns;
  };
  void Accept(uint64_t now_ns);
  void Read(int fd, const Figures& figures, bool going_away);
  void Drop(int fd);

  int listen_fd_ = -1;
  int poll_fd_ = -1;  // an epoll of the listening socket and the clients
  int port_ = 0;
  std::map<int, Client> clients_;
};

// The answer to one request line's path: status, type and body.
struct MetricsAnswer {
  int status;
  std::string body;
};
MetricsAnswer AnswerMetricsRequest(const std::string& request_line, const MetricsPort::Figures& figures,
                                   bool going_away);
