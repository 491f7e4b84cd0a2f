// Sorting the machine's addresses by kind: what a phone on the same
// network can reach comes first.
#include "online/protocol/room_hosts.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdint>

namespace {

// kind   what it is; lower comes first, kLeftOut is never given
enum Kind { kPrivateIpv4, kOtherIpv4, kLinkLocalIpv4, kUniqueLocalIpv6, kGlobalIpv6, kLeftOut };

Kind KindOf(const std::string& address) {
  in_addr v4{};
  if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
    const uint32_t a = ntohl(v4.s_addr);
    if ((a >> 24) == 127 || a == 0) return kLeftOut;
    if ((a >> 24) == 10 || (a >> 20) == 0xAC1 || (a >> 16) == 0xC0A8) return kPrivateIpv4;
    if ((a >> 16) == 0xA9FE) return kLinkLocalIpv4;
    return kOtherIpv4;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, address.c_str(), &v6) != 1) return kLeftOut;
  const uint8_t* b = v6.s6_addr;
  if (IN6_IS_ADDR_LOOPBACK(&v6) || IN6_IS_ADDR_UNSPECIFIED(&v6) || IN6_IS_ADDR_V4MAPPED(&v6)) return kLeftOut;
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return kLeftOut;  // link-local: needs %interface
  // The mask drops the lowest bit of the first byte, so both fc and fd match; the next test keeps
  // the top three bits, 2000 to 3fff.
  if ((b[0] & 0xFE) == 0xFC) return kUniqueLocalIpv6;
  if ((b[0] & 0xE0) == 0x20) return kGlobalIpv6;
  return kLeftOut;
}

}  // namespace

std::vector<std::string> OrderRoomHosts(const std::vector<InterfaceAddress>& addresses) {
  std::vector<std::pair<Kind, std::string>> kept;
  for (const InterfaceAddress& one : addresses) {
    const Kind kind = KindOf(one.address);
    if (!one.up || kind == kLeftOut) continue;
    // Repeats are found by their text, and the first one seen keeps its place.
    const bool seen = std::any_of(kept.begin(), kept.end(), [&](const auto& k) { return k.second == one.address; });
    if (!seen) kept.emplace_back(kind, one.address);
  }
  // Kinds compare by their order in the enum, and the stable sort keeps the given order within a
  // kind.
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> hosts;
  for (auto& [kind, address] : kept) hosts.push_back(std::move(address));
  return hosts;
}
