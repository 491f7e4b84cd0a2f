// A room fed arbitrary lines from several connections, with joins, leaves
// and ticks between them: every message it sends parses as the relay's,
// it sends only to connections it has, and a key it places goes into a
// bundle not sent yet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "online/protocol/net_messages.h"
#include "online/room/room.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

class CheckedOutput : public RoomOutput {
 public:
  std::set<int> open;
  const Room* room = nullptr;
  void Send(int connection, const std::string& message) override {
    Require(open.count(connection) == 1);
    RelayMessage parsed;
    std::string error;
    Require(ParseRelayMessage(message, parsed, error));
    if (parsed.kind == RelayMessage::kPlaced) Require(parsed.tick == 0 || parsed.tick > room->CurrentTick());
  }
  void Close(int connection, const std::string& why) override {
    Require(open.erase(connection) == 1);
    Require(!why.empty());
  }
};

}  // namespace

// Each input is steps: a byte naming what happens and to which of eight
// connections, then for a message its length and bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckedOutput output;
  RoomLimits limits;
  limits.lone_host_ns = 1000000000ull;
  Room room(123456, output, nullptr, limits);
  output.room = &room;
  uint64_t now = 1;
  for (size_t at = 0; at < size;) {
    const uint8_t step = data[at++];
    const int connection = step & 7;
    now += 1000000;
    switch (step >> 3 & 3) {
      case 0:
        if (output.open.count(connection) == 0) {
          output.open.insert(connection);
          if (room.Join(connection, "127.0.0." + std::to_string(connection), now) < 0) output.open.erase(connection);
        }
        break;
      case 1:
        if (output.open.erase(connection) == 1) room.Leave(connection);
        break;
      case 2: {
        const size_t length = at < size ? data[at++] : 0;
        const size_t taken = length < size - at ? length : size - at;
        room.Receive(connection, std::string(reinterpret_cast<const char*>(data + at), taken), now);
        at += taken;
        break;
      }
      case 3:
        now += 60000000ull * (step >> 5);
        room.Tick(now);
        break;
    }
  }
  return 0;
}
