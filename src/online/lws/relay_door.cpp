// The listening socket made by hand (so that accepting stays the relay's,
// a few connections a turn), the open-file limit, the machine's own names
// and libwebsockets' log lines sent through the relay's.
#include "online/lws/relay_door.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <libwebsockets.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "online/lws/relay_log.h"
#include "pc/clock/bios_clock.h"

namespace {

// Descriptors of the relay's own besides its connections: the tick, the
// listening socket, the log, lws's own.
constexpr int kOwnDescriptors = 64;
constexpr int kBacklog = 1024;

// The IPv4 address of an interface by its name.
bool InterfaceAddress(const std::string& name, in_addr& address) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* entry = list; entry != nullptr && !found; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || name != entry->ifa_name) continue;
    address = reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr;
    found = true;
  }
  freeifaddrs(list);
  return found;
}

RelayLog library_log;

void LibraryLine(int /*level*/, const char* line) {
  // A refusal is the relay's own line already, with its reason.
  if (std::strstr(line, "denied") != nullptr) return;
  // Its lines may quote what a peer sent: only printable ASCII is kept.
  std::string text;
  for (const char* c = line; *c != '\0' && text.size() < 200; ++c) {
    if (*c >= 0x20 && *c < 0x7f) text += *c;
  }
  library_log.Event("libwebsockets: " + text, SteadyNs());
}

}  // namespace

int ListenSocket(const std::string& interface, int& port, std::string& error) {
  error = "cannot listen on port " + std::to_string(port);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  if (!interface.empty() && inet_pton(AF_INET, interface.c_str(), &address.sin_addr) != 1 &&
      !InterfaceAddress(interface, address.sin_addr)) {
    error += ": no address " + interface + " here";
    return -1;
  }
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  socklen_t size = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, kBacklog) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    error += std::string(": ") + std::strerror(errno);
    close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

int ConnectionsTheDescriptorsAllow(int wanted, int each) {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0) return wanted;
  const rlim_t needed = static_cast<rlim_t>(wanted) * each + kOwnDescriptors;
  if (files.rlim_cur < needed) {
    files.rlim_cur = files.rlim_max == RLIM_INFINITY ? needed : std::min(needed, files.rlim_max);
    setrlimit(RLIMIT_NOFILE, &files);
    getrlimit(RLIMIT_NOFILE, &files);
  }
  if (files.rlim_cur >= needed) return wanted;
  const long allowed = (static_cast<long>(files.rlim_cur) - kOwnDescriptors) / each;
  return static_cast<int>(std::max(1L, allowed));
}

std::vector<std::string> OwnNames(const std::string& interface) {
  std::vector<std::string> names = {"localhost"};
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0 && host[0] != '\0') names.push_back(host);
  in_addr only{};
  const bool one = !interface.empty() && (inet_pton(AF_INET, interface.c_str(), &only) == 1 ||
                                          InterfaceAddress(interface, only));
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) == 0) {
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
      if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
      const in_addr address = reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr;
      if (one && address.s_addr != only.s_addr) continue;
      char text[INET_ADDRSTRLEN] = {};
      if (inet_ntop(AF_INET, &address, text, sizeof text) != nullptr) names.push_back(text);
    }
    freeifaddrs(list);
  }
  if (one) {
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &only, text, sizeof text) != nullptr) names.push_back(text);
  }
  return names;
}

void QuietLibraryLog(bool quiet) {
  if (quiet) library_log.Silence();
  lws_set_log_level(quiet ? 0 : LLL_ERR, LibraryLine);
}
