// A relay of the tests' own on a plain loopback socket: it admits one
// WebSocket client (the handshake's accept key computed here, RFC 6455)
// and sends it the lines it is given, as a relay of another kind would, or
// a stream of lines made as it goes, as fast as the client reads them.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fake_relay {

// SHA-1 of `text`, for the handshake's accept key alone.
inline std::array<uint8_t, 20> Sha1(const std::string& text) {
  uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::string data = text + '\x80';
  while (data.size() % 64 != 56) data += '\0';
  const uint64_t bits = static_cast<uint64_t>(text.size()) * 8;
  for (int shift = 56; shift >= 0; shift -= 8) data += static_cast<char>((bits >> shift) & 0xff);
  const auto rotl = [](uint32_t x, int n) { return (x << n) | (x >> (32 - n)); };
  for (size_t block = 0; block < data.size(); block += 64) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
      w[i] = 0;
      for (int b = 0; b < 4; ++b) w[i] = (w[i] << 8) | static_cast<uint8_t>(data[block + 4 * i + b]);
    }
    for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
      const uint32_t f = i < 20 ? (b & c) | (~b & d) : i < 40 ? b ^ c ^ d : i < 60 ? (b & c) | (b & d) | (c & d) : b ^ c ^ d;
      const uint32_t k = i < 20 ? 0x5A827999 : i < 40 ? 0x6ED9EBA1 : i < 60 ? 0x8F1BBCDC : 0xCA62C1D6;
      const uint32_t next = rotl(a, 5) + f + e + k + w[i];
      e = d;
      d = c;
      c = rotl(b, 30);
      b = a;
      a = next;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
  }
  std::array<uint8_t, 20> digest{};
  for (int i = 0; i < 20; ++i) digest[i] = static_cast<uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
  return digest;
}

inline std::string Base64(const uint8_t* bytes, size_t size) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t i = 0; i < size; i += 3) {
    const uint32_t n = (bytes[i] << 16) | (i + 1 < size ? bytes[i + 1] << 8 : 0) | (i + 2 < size ? bytes[i + 2] : 0);
    text += kDigits[(n >> 18) & 63];
    text += kDigits[(n >> 12) & 63];
    text += i + 1 < size ? kDigits[(n >> 6) & 63] : '=';
    text += i + 2 < size ? kDigits[n & 63] : '=';
  }
  return text;
}

// One final text frame, unmasked as a server's are.
inline std::string TextFrame(const std::string& line) {
  std::string frame = "\x81";
  if (line.size() < 126) {
    frame += static_cast<char>(line.size());
  } else {
    frame += static_cast<char>(126);
    frame += static_cast<char>(line.size() >> 8);
    frame += static_cast<char>(line.size() & 0xff);
  }
  return frame + line;
}

}  // namespace fake_relay

class FakeRelay {
 public:
  // The lines of a stream one by one, from 0; false once it has ended.
  using Stream = std::function<bool(uint64_t index, std::string& line)>;

  // Listens on a free loopback port; the first client is sent `lines`,
  // then the stream's, until the stream ends or the client has gone.
  explicit FakeRelay(std::vector<std::string> lines, Stream stream = {})
      : lines_(std::move(lines)), stream_(std::move(stream)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener_, 1) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~FakeRelay() {
    shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    close(listener_);
  }
  FakeRelay(const FakeRelay&) = delete;
  FakeRelay& operator=(const FakeRelay&) = delete;

  int Port() const { return port_; }  // 0 when it could not listen

 private:
  void Serve() {
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    std::string request;
    char block[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = read(client, block, sizeof block);
      if (got <= 0) break;
      request.append(block, static_cast<size_t>(got));
    }
    const std::string field = "Sec-WebSocket-Key: ";
    const size_t at = request.find(field);
    const std::string key =
        at == std::string::npos ? "" : request.substr(at + field.size(), request.find("\r\n", at) - at - field.size());
    const auto digest = fake_relay::Sha1(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11");
    std::string answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                         "Sec-WebSocket-Accept: " + fake_relay::Base64(digest.data(), digest.size()) +
                         "\r\nSec-WebSocket-Protocol: gurdo\r\n\r\n";
    for (const std::string& line : lines_) answer += fake_relay::TextFrame(line);
    bool open = Send(client, answer);
    std::string line;
    for (uint64_t index = 0; open && stream_ && stream_(index, line); ++index) {
      answer += fake_relay::TextFrame(line);
      if (answer.size() >= 65536) open = Send(client, answer);
    }
    if (open && Send(client, answer)) {
      while (read(client, block, sizeof block) > 0) {
      }
    }
    close(client);
  }

  // Sends and empties `bytes`; false once the client has gone.
  static bool Send(int client, std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
      const ssize_t count = send(client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (count <= 0) return false;
      sent += static_cast<size_t>(count);
    }
    bytes.clear();
    return true;
  }

  std::vector<std::string> lines_;
  Stream stream_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};
