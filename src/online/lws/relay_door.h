// The relay's door, below libwebsockets' connections: its listening
// socket, the descriptors it may spend, the names it serves and the
// library's own log.
#pragma once

#include <string>
#include <vector>

// A non-blocking listening socket on the interface (an address or an
// interface's name; empty: every address) and port (0: any free one);
// -1 with the reason when there is none. `port` receives the port.
int ListenSocket(const std::string& interface, int& port, std::string& error);

// The connections at once the descriptors allow, at most `wanted`: each
// may hold `each` (its socket, and a file of the site it is sent when the
// relay serves one) beside a few of the relay's own. The limit of open
// files is raised as far as it may be first.
int ConnectionsTheDescriptorsAllow(int wanted, int each);

// The names a page of this relay comes from: the interface's address, or
// every address of the machine, its host name and localhost.
std::vector<std::string> OwnNames(const std::string& interface);

// libwebsockets writes only its errors, through the relay's log, its
// refusals of connections not at all; `quiet`: nothing.
void QuietLibraryLog(bool quiet);
