// A WebSocket client for the tests on a plain socket, framing its messages
// itself (RFC 6455), so that it can send what a well-behaved library would
// not: binary and unmasked frames, fragments, oversized messages, any Origin.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class RawWebSocket {
 public:
  enum Opcode : uint8_t { kContinuation = 0, kText = 1, kBinary = 2, kClose = 8, kPing = 9, kPong = 10 };

  RawWebSocket() = default;
  ~RawWebSocket() {
    if (fd_ >= 0) close(fd_);
  }
  RawWebSocket(const RawWebSocket&) = delete;
  RawWebSocket& operator=(const RawWebSocket&) = delete;

  // Connects to 127.0.0.1:port from a loopback address of its own
  // (127.0.0.1 unless given), without a word sent; false when it cannot.
  bool Connect(int port, const std::string& source = "127.0.0.1") {
    if (fd_ >= 0) close(fd_);
    buffer_.clear();
    closed_ = false;
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receive_buffer_ > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer_, sizeof receive_buffer_);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
           connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }

  // The kernel's buffer for what comes in, for the connections made after:
  // a small one fills soon when nothing is read.
  void SetReceiveBuffer(int bytes) { receive_buffer_ = bytes; }

  // True when the relay has closed the connection within the time, any
  // bytes it sent before read and dropped.
  bool WaitEnded(int timeout_ms) {
    const auto deadline = Deadline(timeout_ms);
    while (!closed_) {
      if (!ReadSome(deadline)) return closed_;
      buffer_.clear();
    }
    return true;
  }

  // Bytes as they are, on the connection.
  bool SendRaw(const std::string& bytes) { return SendAll(bytes); }

  // Connects to 127.0.0.1:port and asks for `path`; the status of the
  // answer (101 when admitted), 0 when none came.
  int Open(int port, const std::string& path, const std::string& origin = "", int timeout_ms = 10000,
           const std::string& source = "127.0.0.1") {
    if (!Connect(port, source)) return 0;
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                          "Sec-WebSocket-Protocol: gurdo\r\n";
    if (!origin.empty()) request += "Origin: " + origin + "\r\n";
    request += "\r\n";
    if (!SendAll(request)) return 0;
    const auto deadline = Deadline(timeout_ms);
    size_t end = std::string::npos;
    while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
      if (!ReadSome(deadline)) return 0;
    }
    const std::string status_line = buffer_.substr(0, buffer_.find("\r\n"));
    buffer_.erase(0, end + 4);
    const size_t space = status_line.find(' ');
    return space == std::string::npos ? 0 : std::atoi(status_line.c_str() + space + 1);
  }

  // One frame, masked as a client's must be unless asked otherwise.
  bool SendFrame(Opcode opcode, bool final, const std::string& payload, bool masked = true) {
    std::string frame(1, static_cast<char>((final ? 0x80 : 0) | opcode));
    const uint8_t mask_bit = masked ? 0x80 : 0;
    if (payload.size() < 126) {
      frame += static_cast<char>(mask_bit | payload.size());
    } else if (payload.size() < 65536) {
      frame += static_cast<char>(mask_bit | 126);
      frame += static_cast<char>(payload.size() >> 8);
      frame += static_cast<char>(payload.size() & 0xff);
    } else {
      frame += static_cast<char>(mask_bit | 127);
      for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>((payload.size() >> shift) & 0xff);
    }
    const uint8_t mask[4] = {0x37, 0xfa, 0x21, 0x3d};
    if (masked) frame.append(reinterpret_cast<const char*>(mask), 4);
    for (size_t i = 0; i < payload.size(); ++i) {
      frame += static_cast<char>(masked ? payload[i] ^ static_cast<char>(mask[i % 4]) : payload[i]);
    }
    return SendAll(frame);
  }
  bool SendText(const std::string& text) { return SendFrame(kText, true, text); }

  // True once a text message read so far (from the `from`th on)
  // satisfies `wanted`, reading on until one does; false when the
  // connection closes or the time is up. Every text message read is kept.
  bool WaitFor(const std::function<bool(const std::string&)>& wanted, int timeout_ms = 30000, size_t from = 0) {
    const auto deadline = Deadline(timeout_ms);
    for (size_t checked = from;;) {
      for (; checked < messages_.size(); ++checked) {
        if (wanted(messages_[checked])) return true;
      }
      if (!ReadFrame(deadline)) return false;
    }
  }
  // Reads until the relay closes the connection; true when it did in time.
  bool WaitClosed(int timeout_ms = 30000) {
    const auto deadline = Deadline(timeout_ms);
    while (!closed_) {
      if (!ReadFrame(deadline)) return closed_;
    }
    return true;
  }
  // Reads what has come in by now, without waiting.
  void Drain() {
    while (!closed_ && ReadFrame(Deadline(0))) {
    }
  }

  bool Closed() const { return closed_; }
  // The reason of the relay's close frame, if it gave one.
  const std::string& CloseReason() const { return close_reason_; }
  const std::vector<std::string>& Messages() const { return messages_; }

 private:
  using Clock = std::chrono::steady_clock;
  static Clock::time_point Deadline(int timeout_ms) { return Clock::now() + std::chrono::milliseconds(timeout_ms); }

  bool SendAll(const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
      const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }

  // More bytes into the buffer; false at the deadline or the end.
  bool ReadSome(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd poll_fd{fd_, POLLIN, 0};
    if (poll(&poll_fd, 1, static_cast<int>(left > 0 ? left : 0)) <= 0) return false;
    char bytes[65536];
    const ssize_t n = recv(fd_, bytes, sizeof bytes, 0);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    buffer_.append(bytes, static_cast<size_t>(n));
    return true;
  }

  // One whole frame of the relay's (unmasked), handled; false when none
  // came in time or the connection ended.
  bool ReadFrame(Clock::time_point deadline) {
    for (;;) {
      if (buffer_.size() >= 2) {
        const auto byte = [&](size_t i) { return static_cast<uint8_t>(buffer_[i]); };
        uint64_t length = byte(1) & 0x7f;
        size_t header = 2;
        if (length == 126 && buffer_.size() >= 4) {
          length = (uint64_t{byte(2)} << 8) | byte(3);
          header = 4;
        } else if (length == 127 && buffer_.size() >= 10) {
          length = 0;
          for (size_t i = 2; i < 10; ++i) length = (length << 8) | byte(i);
          header = 10;
        }
        const bool known = (byte(1) & 0x7f) < 126 || header > 2;
        if (known && buffer_.size() >= header + length) {
          const uint8_t opcode = byte(0) & 0x0f;
          const bool final = (byte(0) & 0x80) != 0;
          const std::string payload = buffer_.substr(header, length);
          buffer_.erase(0, header + length);
          Handle(opcode, final, payload);
          return true;
        }
      }
      if (!ReadSome(deadline)) return false;
    }
  }

  void Handle(uint8_t opcode, bool final, const std::string& payload) {
    if (opcode == kClose) {
      closed_ = true;
      if (payload.size() > 2) close_reason_ = payload.substr(2);
      return;
    }
    if (opcode == kPing) {
      SendFrame(kPong, true, payload);
      return;
    }
    if (opcode == kText || opcode == kContinuation) {
      partial_ += payload;
      if (final) {
        messages_.push_back(partial_);
        partial_.clear();
      }
    }
  }

  int fd_ = -1;
  std::string buffer_;
  std::string partial_;
  std::vector<std::string> messages_;
  bool closed_ = false;
  std::string close_reason_;
  int receive_buffer_ = 0;
};
