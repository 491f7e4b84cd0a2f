// The room's output kept per connection, for the tests: the messages each
// was sent and why it was closed.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "online/room/room.h"

class FakeRoomOutput : public RoomOutput {
 public:
  void Send(int connection, const std::string& message) override { sent[connection].push_back(message); }
  void Close(int connection, const std::string& why) override { closed[connection] = why; }

  // The messages sent to a connection since the last call, and forgets them.
  std::vector<std::string> Take(int connection) {
    std::vector<std::string> messages = std::move(sent[connection]);
    sent[connection].clear();
    return messages;
  }

  std::map<int, std::vector<std::string>> sent;
  std::map<int, std::string> closed;
};
