// The machine's own addresses in the order a room's address gives them: the
// one a phone on the same network would reach first, then the others.
#pragma once

#include <string>
#include <vector>

// One address of one of the machine's interfaces, as the system lists them.
struct InterfaceAddress {
  std::string address;  // numeric, IPv4 or IPv6
  bool up = false;      // the interface is up
};

// The hosts a room's address may name, best first: private IPv4 addresses
// of interfaces that are up, then other IPv4, then IPv4 link-local, then
// IPv6 unique-local and global ones; loopback and IPv6 link-local (which
// need an interface's name) are left out, as are interfaces that are down
// and repeats. Interfaces keep their order within each kind.
std::vector<std::string> OrderRoomHosts(const std::vector<InterfaceAddress>& addresses);
