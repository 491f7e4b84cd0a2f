// Hosting starts the relay before the host's own device joins it; joining
// waits for the welcome, which names the seat and the clock's start.
#include "online/lws/networked_run.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>

#include "online/protocol/room_address.h"
#include "online/protocol/room_hosts.h"
#include "pc/text/shown_text.h"

// Runs a game room's device side and, if asked, its relay in the same process. Host starts the
// relay on its own thread, lists the addresses to give out and leaves a loopback address in
// address_for_host_, which Join takes when it gets no url. The list comes from RoomHosts, which
// puts the interfaces' addresses in order and adds the machine's name if it leads to one of them.
// On destruction the relay is stopped first, since joining the thread waits until Run returns.
NetworkedRun::~NetworkedRun() {
  relay_.Stop();
  // A run that only joined has no thread here. One that hosted must join it, as destroying a
  // joinable std::thread terminates the program.
  if (relay_thread_.joinable()) relay_thread_.join();
}

std::string PageLinkText(const std::string& host, int port, const std::string& room_address) {
  const bool ipv6 = host.find(':') != std::string::npos;
  return "http://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/?join=" + room_address;
}

namespace {

// Every address of the machine's interfaces, in the system's order.
std::vector<InterfaceAddress> InterfaceAddresses() {
  std::vector<InterfaceAddress> found;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return found;
  for (const ifaddrs* one = list; one != nullptr; one = one->ifa_next) {
    if (one->ifa_addr == nullptr) continue;
    const int family = one->ifa_addr->sa_family;
    // The list also holds entries of other families, such as link-layer addresses, which have no
    // text form here.
    if (family != AF_INET && family != AF_INET6) continue;
    char text[INET6_ADDRSTRLEN] = {};
    const void* bytes = family == AF_INET ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(one->ifa_addr)->sin_addr)
                                          : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(one->ifa_addr)->sin6_addr);
    if (inet_ntop(family, bytes, text, sizeof text) == nullptr) continue;
    // An interface that is down is listed too, marked as such; OrderRoomHosts gets both kinds.
    found.push_back({text, (one->ifa_flags & IFF_UP) != 0});
  }
  freeifaddrs(list);
  return found;
}

// Whether the machine's name resolves to one of `hosts` (and not only to a
// loopback address, as many a name does in /etc/hosts).
bool NameReaches(const std::string& name, const std::vector<std::string>& hosts) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // With one socket type named, an address is not repeated for each type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* results = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &results) != 0) return false;
  bool reaches = false;
  for (const addrinfo* one = results; one != nullptr && !reaches; one = one->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    // Numeric text, to be compared with the hosts' own; no name is looked up backwards.
    if (getnameinfo(one->ai_addr, one->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) continue;
    reaches = std::find(hosts.begin(), hosts.end(), text) != hosts.end();
  }
  freeaddrinfo(results);
  return reaches;
}

}  // namespace

std::vector<std::string> RoomHosts() {
  std::vector<std::string> hosts = OrderRoomHosts(InterfaceAddresses());
  if (hosts.empty()) return {"127.0.0.1"};
  char name[256] = {};
  // One byte less than the array is offered, so a name cut short still ends in a zero.
  if (gethostname(name, sizeof name - 1) == 0 && name[0] != '\0' && NameReaches(name, hosts)) hosts.push_back(name);
  return hosts;
}

bool NetworkedRun::Host(int port, const std::string& code, const std::string& site_dir, bool with_page,
                        RoomLinks& links, std::string& error) {
  RelayOptions options;
  options.port = port;
  options.site_dir = site_dir;
  options.codes.push_back(code.empty() ? RandomRoomCode() : code);
  // Only a failed RandomRoomCode leaves this empty, as a given code is used as it is. Checked
  // before the relay starts, so there is nothing to undo.
  if (options.codes[0].empty()) {
    error = "no random room code: the kernel gives no random bytes";
    return false;
  }
  options.quiet = true;
  // Started on the caller's thread, so a failure is returned from here and relay_.Port() can be
  // asked below; only Run goes to the other thread.
  if (!relay_.Start(options, error)) return false;
  relay_thread_ = std::thread([this] { relay_.Run(); });
  links = RoomLinks{};
  links.hosted = true;
  for (const std::string& host : RoomHosts()) {
    const std::string address = RoomAddressText({false, host, relay_.Port(), options.codes[0]});
    links.addresses.push_back(address);
    if (with_page) links.page_links.push_back(PageLinkText(host, relay_.Port(), address));
  }
  // The host's own device joins on the loopback address.
  address_for_host_ = RoomAddressText({false, "127.0.0.1", relay_.Port(), options.codes[0]});
  return true;
}

bool NetworkedRun::Join(const std::string& url, const std::string& record_path,
                        const std::optional<std::string>& own_settings, std::string& error) {
  // With an empty url, Host must have succeeded before, or there is no address to read.
  const std::string& room = url.empty() ? address_for_host_ : url;
  RoomAddress address;
  if (!DeviceSession::ReadAddress(room, address, error)) return false;
  if (!record_path.empty()) {
    std::string reason;
    // Opened before joining, so that a file that cannot be written fails the call before the room
    // is entered.
    if (!recorder_.Open(record_path, reason)) {
      error = "cannot write the recording " + ShownText(record_path) + ": " + reason;
      return false;
    }
    recording_ = true;
  }
  if (!session_.Join(address, own_settings, recording_ ? &recorder_ : nullptr, error)) {
    // The session's reason is still in error while the right side is built, so it ends up behind
    // the address.
    error = "cannot join " + ShownText(room) + ": " + error;
    return false;
  }
  return true;
}
