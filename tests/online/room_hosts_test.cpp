// The order of the machine's addresses in a room's address: what a phone
// on the same network reaches first, nothing it cannot reach at all.
#include "online/protocol/room_hosts.h"

#include <gtest/gtest.h>

namespace {

TEST(RoomHosts, PrivateIpv4OfAnInterfaceThatIsUpComesFirst) {
  struct Case {
    const char* what;
    std::vector<InterfaceAddress> addresses;
    std::vector<std::string> hosts;
  };
  const Case cases[] = {
      {"loopback and down interfaces are left out",
       {{"127.0.0.1", true}, {"::1", true}, {"192.168.1.20", false}, {"10.0.0.7", true}},
       {"10.0.0.7"}},
      {"private before public, link-local IPv4 after both",
       {{"169.254.3.4", true}, {"203.0.113.9", true}, {"172.20.1.1", true}, {"192.168.0.5", true}},
       {"172.20.1.1", "192.168.0.5", "203.0.113.9", "169.254.3.4"}},
      {"172.32/12 is not private",
       {{"172.32.0.1", true}, {"172.31.255.1", true}},
       {"172.31.255.1", "172.32.0.1"}},
      {"IPv6 after IPv4, unique-local before global; link-local left out",
       {{"2001:db8::5", true}, {"fe80::1", true}, {"fd12::3", true}, {"192.168.7.7", true}},
       {"192.168.7.7", "fd12::3", "2001:db8::5"}},
      {"repeats once, the interfaces' order kept within a kind",
       {{"10.1.1.1", true}, {"192.168.2.2", true}, {"10.1.1.1", true}},
       {"10.1.1.1", "192.168.2.2"}},
      {"a machine with loopback alone has none", {{"127.0.0.1", true}, {"0.0.0.0", true}}, {}},
  };
  // Whole lists are compared, so a wrong order, a repeat or an address that should be left out
  // each fail the case.
  for (const Case& c : cases) EXPECT_EQ(OrderRoomHosts(c.addresses), c.hosts) << c.what;
}

}  // namespace
