// The benchmark of a relay under attack: a game's host in one room reads
// its ticks while strangers from many loopback addresses attack beside it,
// and the ticks' lateness is reported (each tick's arrival against the
// earliest on the relay's clock), to be set beside a clean run.
//
//   gurdo_relay_attack --port PORT --code CODE --seconds S --attack KIND
// KIND: none, idle (6,000 connections that send nothing, renewed when
// closed), pings (20 room connections flooding pings), joins (/new asked
// for as fast as it answers), guesses (wrong codes as fast as it answers).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "process_figures.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kTickMs = 1000.0 * 65536.0 / 1193182.0;

double NowMs() {
  static const Clock::time_point start = Clock::now();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The n-th stranger's address: 127.1.x.y, never the game's 127.0.0.1.
std::string Stranger(int n) { return "127.1." + std::to_string(n / 250) + "." + std::to_string(1 + n % 250); }

int Connect(int port, const std::string& source, bool blocking) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, source.c_str(), &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0) return -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
    close(fd);
    return -1;
  }
  return fd;
}

std::string Handshake(const std::string& path) {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
         "Sec-WebSocket-Protocol: gurdo\r\n\r\n";
}

// A masked client frame (the mask all zero: the payload as it is).
std::string Frame(int opcode, const std::string& payload) {
  std::string frame(1, static_cast<char>(0x80 | opcode));
  frame += static_cast<char>(0x80 | payload.size());
  frame += std::string(4, '\0');
  return frame + payload;
}

// The game's host: its ticks' offsets from the relay's clock.
struct Game {
  int fd = -1;
  std::string buffer;
  std::vector<double> offsets_ms;
  bool measuring = false;

  bool Open(int port, const std::string& code) {
    fd = Connect(port, "127.0.0.1", true);
    const std::string request = Handshake("/" + code);
    return fd >= 0 && send(fd, request.data(), request.size(), MSG_NOSIGNAL) >= 0;
  }
  // Reads what came; each whole text frame "tick T ..." is one offset.
  void Read() {
    char bytes[65536];
    const ssize_t n = recv(fd, bytes, sizeof bytes, MSG_DONTWAIT);
    if (n <= 0) return;
    const double now = NowMs();
    buffer.append(bytes, static_cast<size_t>(n));
    if (buffer.rfind("HTTP/", 0) == 0) {
      const size_t end = buffer.find("\r\n\r\n");
      if (end == std::string::npos) return;
      buffer.erase(0, end + 4);
    }
    while (buffer.size() >= 2) {
      size_t length = static_cast<uint8_t>(buffer[1]) & 0x7f;
      size_t header = 2;
      if (length == 126) {
        if (buffer.size() < 4) return;
        length = (static_cast<uint8_t>(buffer[2]) << 8) | static_cast<uint8_t>(buffer[3]);
        header = 4;
      }
      if (buffer.size() < header + length) return;
      const std::string payload = buffer.substr(header, length);
      buffer.erase(0, header + length);
      if (payload.rfind("tick ", 0) == 0 && measuring) {
        offsets_ms.push_back(now - std::strtod(payload.c_str() + 5, nullptr) * kTickMs);
      }
    }
  }
};

struct Attacker {
  int fd = -1;
  int stranger = 0;
  bool answered = false;
};

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  double seconds = 20;
  std::string code, attack = "none";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--port") port = std::atoi(argv[i + 1]);
    else if (arg == "--code") code = argv[i + 1];
    else if (arg == "--seconds") seconds = std::atof(argv[i + 1]);
    else if (arg == "--attack") attack = argv[i + 1];
  }
  if (port <= 0 || code.empty()) {
    std::fprintf(stderr, "usage: gurdo_relay_attack --port PORT --code CODE --seconds S --attack KIND\n");
    return 2;
  }
  // Descriptors for 6,000 connections and more.
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);

  Game game;
  if (!game.Open(port, code)) return 1;
  const int count = attack == "idle" ? 6000 : attack == "pings" ? 20 : attack == "none" ? 0 : 64;
  std::vector<Attacker> attackers(static_cast<size_t>(count));
  int next_stranger = 0;
  uint64_t attempts = 0;
  const auto open = [&](Attacker& a) {
    a.stranger = attack == "idle" ? next_stranger++ / 16 : next_stranger++ % 4000;
    a.fd = Connect(port, Stranger(a.stranger), attack == "pings");
    a.answered = false;
    ++attempts;
    if (a.fd < 0) return;
    std::string first;
    if (attack == "pings") first = Handshake("/" + code + "-flood" + std::to_string(a.stranger % 2));
    if (attack == "joins") first = Handshake("/new");
    if (attack == "guesses") first = Handshake("/guess" + std::to_string(attempts));
    if (!first.empty()) send(a.fd, first.data(), first.size(), MSG_NOSIGNAL);
    if (attack == "pings") {
      char reply[4096];
      recv(a.fd, reply, sizeof reply, 0);  // the handshake's answer
    }
  };
  for (Attacker& a : attackers) open(a);
  const std::string ping = Frame(9, "");
  std::string pings;
  for (int i = 0; i < 500; ++i) pings += ping;

  const double start = NowMs();
  const double warm_up = 1000;
  while (NowMs() - start < seconds * 1000) {
    game.measuring = NowMs() - start > warm_up;
    std::vector<pollfd> fds = {{game.fd, POLLIN, 0}};
    for (const Attacker& a : attackers) fds.push_back({a.fd, static_cast<short>(attack == "pings" ? POLLIN | POLLOUT : POLLIN), 0});
    poll(fds.data(), fds.size(), 5);
    if (fds[0].revents & POLLIN) game.Read();
    for (size_t i = 0; i < attackers.size(); ++i) {
      Attacker& a = attackers[i];
      const short events = fds[i + 1].revents;
      if (a.fd < 0) {
        open(a);
        continue;
      }
      if (attack == "pings" && (events & POLLOUT)) send(a.fd, pings.data(), pings.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (events & (POLLIN | POLLHUP | POLLERR)) {
        char bytes[4096];
        const ssize_t n = recv(a.fd, bytes, sizeof bytes, MSG_DONTWAIT);
        // Closed by the relay, or answered (a join or a guess): again.
        if (n <= 0 || attack == "joins" || attack == "guesses") {
          close(a.fd);
          a.fd = -1;
        }
      }
    }
  }
  std::vector<double> lateness;
  if (!game.offsets_ms.empty()) {
    const double best = *std::min_element(game.offsets_ms.begin(), game.offsets_ms.end());
    for (const double offset : game.offsets_ms) lateness.push_back(offset - best);
  }
  std::printf("attack_%s_ticks %zu\n", attack.c_str(), lateness.size());
  std::printf("attack_%s_attempts %llu\n", attack.c_str(), static_cast<unsigned long long>(attempts));
  std::printf("attack_%s_lateness_median_ms %.2f\n", attack.c_str(), Percentile(lateness, 0.5));
  std::printf("attack_%s_lateness_p99_ms %.2f\n", attack.c_str(), Percentile(lateness, 0.99));
  std::printf("attack_%s_lateness_max_ms %.2f\n", attack.c_str(), Percentile(lateness, 1.0));
  return 0;
}
