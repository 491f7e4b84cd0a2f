// Four gurdo-relay processes named r1 to r4 behind nginx with the shipped
// configuration, on loopback: rooms made through the proxy land on every
// relay and are routed back to it by their codes, devices joining by code
// through the proxy play in their room, and a relay stopped ends its own
// rooms only, each of their devices told once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "online/protocol/net_messages.h"
#include "online/protocol/room_address.h"
#include "terminal/online_devices.h"
#include "terminal/proxy_process.h"
#include "terminal/raw_websocket.h"
#include "terminal/relay_process.h"
#include "terminal/welcomed_seat.h"

namespace {

constexpr int kRelays = 4;

std::vector<std::string> Words(const std::string& message) {
  std::vector<std::string> words;
  std::istringstream in(message);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool IsTick(const std::string& message) { return message.rfind("tick ", 0) == 0; }

// The keys of every bundle read, in order.
std::vector<std::string> KeysIn(const std::vector<std::string>& messages) {
  std::vector<std::string> keys;
  for (const std::string& message : messages) {
    if (!IsTick(message)) continue;
    const std::vector<std::string> words = Words(message);
    keys.insert(keys.end(), words.begin() + 2, words.end());
  }
  return keys;
}

bool TickHasKey(const std::string& message, const std::string& key) {
  const std::vector<std::string> keys = KeysIn({message});
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// The seat a device was welcomed to, or -1.
int Seat(const RawWebSocket& device) {
  for (const std::string& message : device.Messages()) {
    RelayMessage parsed;
    std::string error;
    if (ParseRelayMessage(message, parsed, error) && parsed.kind == RelayMessage::kWelcome) return parsed.seat;
  }
  return -1;
}

// The code a room made by /new was given, or "".
std::string CodeGiven(const RawWebSocket& host) {
  for (const std::string& message : host.Messages()) {
    if (message.rfind("room ", 0) == 0) return message.substr(5);
  }
  return "";
}

// A device's own loopback address, 127.0.0.(10 + n): the proxy limits
// connections by the device's address.
std::string Device(int n) { return "127.0.0." + std::to_string(10 + n); }

std::string RelayName(int index) { return "r" + std::to_string(index + 1); }

// The index of the relay of that name, or -1.
int RelayIndex(const std::string& name) {
  for (int index = 0; index < kRelays; ++index) {
    if (RelayName(index) == name) return index;
  }
  return -1;
}

class RelayFleetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/gurdo-fleet-XXXXXX";
    dir_ = mkdtemp(pattern);
    std::vector<int> ports;
    for (int index = 0; index < kRelays; ++index) {
      const std::string name = RelayName(index);
      // The unit's options: the proxy limits each device's address, so
      // the relay's limits by address are lifted.
      const std::vector<std::string> options = {
          "--name", name, "--connections-per-address", "1000", "--connections-per-second", "1000",
          "--joins-at-once", "1000", "--joins-per-minute", "10000", "--new-rooms-per-address", "100"};
      ASSERT_TRUE(relays_[index].Start(name + "-fleetroom", dir_ + "/" + name + ".log", options,
                                       dir_ + "/" + name + ".stderr"));
      ports.push_back(relays_[index].Port());
    }
    std::string failure;
    ASSERT_TRUE(proxy_.Start(ports, failure)) << failure;
  }
  void TearDown() override {
    proxy_.Stop();
    for (RelayProcess& relay : relays_) relay.Stop();
    std::filesystem::remove_all(dir_);
  }

  // A WebSocket to `path` on the port from `source`, welcomed, or nullptr.
  static std::unique_ptr<RawWebSocket> Joined(int port, const std::string& path, const std::string& source) {
    auto device = std::make_unique<RawWebSocket>();
    const auto welcomed = [](const std::string& message) { return message.rfind("welcome ", 0) == 0; };
    if (device->Open(port, path, "", 10000, source) != 101 || !device->WaitFor(welcomed) ||
        !NameSettingsIfHost(*device)) {
      return nullptr;
    }
    return device;
  }
  // The status the proxy answers a join of `path` with.
  int StatusOf(const std::string& path, const std::string& source) {
    RawWebSocket device;
    return device.Open(proxy_.Port(), path, "", 10000, source);
  }

  // A room made by /new through the proxy, its host and its code.
  struct MadeRoom {
    std::unique_ptr<RawWebSocket> host;
    std::string code;
    int relay = -1;
  };
  MadeRoom MakeRoom(const std::string& source) {
    MadeRoom made;
    made.host = Joined(proxy_.Port(), "/new", source);
    if (made.host) made.code = CodeGiven(*made.host);
    made.relay = RelayIndex(RelayOfCode(made.code));
    return made;
  }

  std::string dir_;
  RelayProcess relays_[kRelays];
  ProxyProcess proxy_;
};

TEST_F(RelayFleetTest, RoomsMadeThroughTheProxyLandOnEveryRelayAndTheirDevicesPlayThere) {
  struct Room {
    MadeRoom made;
    std::unique_ptr<RawWebSocket> direct;  // joined at the relay itself
    std::unique_ptr<RawWebSocket> joiner;  // joined through the proxy
    std::string key;
  };
  std::vector<Room> rooms;
  std::map<int, int> rooms_of_relay;
  for (int i = 0; i < 2 * kRelays; ++i) {
    Room room;
    room.made = MakeRoom(Device(i));
    ASSERT_TRUE(room.made.host) << proxy_.ErrorLog();
    ASSERT_GE(room.made.relay, 0) << "a code of no relay: " << room.made.code;
    EXPECT_TRUE(ValidRoomCode(room.made.code)) << room.made.code;
    EXPECT_EQ(Seat(*room.made.host), 1);
    ++rooms_of_relay[room.made.relay];
    // The room is on the relay its code names, and on no other.
    const int relay = room.made.relay;
    room.direct = Joined(relays_[relay].Port(), "/" + room.made.code, Device(20 + i));
    ASSERT_TRUE(room.direct) << room.made.code << " is not on " << RelayName(relay);
    EXPECT_EQ(Seat(*room.direct), 2);
    RawWebSocket elsewhere;
    EXPECT_NE(elsewhere.Open(relays_[(relay + 1) % kRelays].Port(), "/" + room.made.code, "", 10000, Device(40 + i)),
              101);
    // A device joining by the code alone, through the proxy, is in it.
    room.joiner = Joined(proxy_.Port(), "/" + room.made.code, Device(60 + i));
    ASSERT_TRUE(room.joiner) << room.made.code << "\n" << proxy_.ErrorLog();
    EXPECT_EQ(Seat(*room.joiner), 3);
    room.key = std::string(1, static_cast<char>('a' + i));
    rooms.push_back(std::move(room));
  }
  // /new goes to the relay with the fewest of the proxy's connections.
  for (int index = 0; index < kRelays; ++index) EXPECT_EQ(rooms_of_relay[index], 2) << RelayName(index);
  // Each host types its room's own key: both other devices of the room get
  // it in a bundle, and no other room's key comes to them.
  for (Room& room : rooms) ASSERT_TRUE(room.made.host->SendText("key " + room.key));
  for (Room& room : rooms) {
    for (RawWebSocket* device : {room.direct.get(), room.joiner.get()}) {
      EXPECT_TRUE(device->WaitFor([&](const std::string& m) { return TickHasKey(m, room.key); })) << room.made.code;
      device->Drain();
      for (const std::string& key : KeysIn(device->Messages())) EXPECT_EQ(key, room.key) << room.made.code;
    }
  }
}

TEST_F(RelayFleetTest, NamedRoomsRouteToTheirRelayAndOtherPathsToNone) {
  for (int index = 0; index < kRelays; ++index) {
    const std::string path = "/" + RelayName(index) + "-fleetroom";
    const auto host = Joined(proxy_.Port(), path, Device(index));
    ASSERT_TRUE(host) << path << "\n" << proxy_.ErrorLog();
    EXPECT_EQ(Seat(*host), 1);
    const auto direct = Joined(relays_[index].Port(), path, Device(10 + index));
    ASSERT_TRUE(direct) << path;
    EXPECT_EQ(Seat(*direct), 2);
  }
  // A path naming no relay the proxy knows is answered by the proxy.
  for (const char* path : {"/r9-abcdefghijklm", "/R1-fleetroom", "/r1", "/fleetroom", "/index.html", "/"}) {
    EXPECT_EQ(StatusOf(path, Device(20)), 404) << path;
  }
  // A relay it knows refuses a code it does not hold.
  EXPECT_NE(StatusOf("/r1-nosuchroomhere", Device(21)), 101);
}

TEST_F(RelayFleetTest, AStoppedRelayEndsOnlyItsRoomsEachDeviceToldOnce) {
  OnlineDevices devices;
  std::string failure;
  const std::string proxy = "ws://127.0.0.1:" + std::to_string(proxy_.Port());
  // The program itself hosts r1's and r2's named rooms through the proxy,
  // each with a device beside it.
  ASSERT_TRUE(devices.LaunchToMenu("--join " + proxy + "/r1-fleetroom", failure)) << failure;
  ASSERT_TRUE(devices.LaunchToMenu("--join " + proxy + "/r2-fleetroom", failure)) << failure;
  auto r1_beside = Joined(proxy_.Port(), "/r1-fleetroom", Device(1));
  auto r2_beside = Joined(proxy_.Port(), "/r2-fleetroom", Device(2));
  ASSERT_TRUE(r1_beside && r2_beside);
  for (const int n : {0, 1}) devices[n].SendKeys({"Enter"});
  ASSERT_TRUE(WaitUntil([&] { return devices.AllShow({0, 1}, "Gurdo for LX (Linux)"); })) << devices[1].Capture();
  // A room made by /new on each relay, with a device joined by its code.
  std::vector<MadeRoom> made;
  std::vector<std::unique_ptr<RawWebSocket>> joiners;
  std::set<int> relays_used;
  for (int i = 0; i < kRelays; ++i) {
    made.push_back(MakeRoom(Device(10 + i)));
    ASSERT_TRUE(made.back().host) << proxy_.ErrorLog();
    relays_used.insert(made.back().relay);
    joiners.push_back(Joined(proxy_.Port(), "/" + made.back().code, Device(20 + i)));
    ASSERT_TRUE(joiners.back()) << made.back().code;
  }
  ASSERT_EQ(relays_used, (std::set<int>{0, 1, 2, 3}));

  EXPECT_EQ(relays_[0].Stop(), 0);
  // r1's program says why its game stopped, in one line, and ends.
  ASSERT_TRUE(WaitUntil([&] { return !devices.ExitCode(0).empty(); })) << devices[0].Capture();
  EXPECT_EQ(devices.ExitCode(0), "4\n");
  // (The host's account of the room's seats and its timing comes before.)
  const std::string said = devices.Stderr(0);
  EXPECT_EQ(Occurrences(said, "gurdo: the game stopped"), 1u) << said;
  EXPECT_TRUE(EndsWith(said, "\ngurdo: the game stopped: the relay is going away\n")) << said;
  // r1's other devices are cut off; every other room plays on.
  EXPECT_TRUE(r1_beside->WaitClosed());
  for (int i = 0; i < kRelays; ++i) {
    RawWebSocket& host = *made[i].host;
    RawWebSocket& joiner = *joiners[i];
    if (made[i].relay == 0) {
      EXPECT_TRUE(host.WaitClosed()) << made[i].code;
      EXPECT_TRUE(joiner.WaitClosed()) << made[i].code;
      continue;
    }
    const std::string key(1, static_cast<char>('a' + i));
    ASSERT_TRUE(host.SendText("key " + key));
    EXPECT_TRUE(joiner.WaitFor([&](const std::string& m) { return TickHasKey(m, key); })) << made[i].code;
    EXPECT_FALSE(host.Closed() || joiner.Closed()) << made[i].code;
  }
  devices[1].SendKeys({"z"});
  EXPECT_TRUE(r2_beside->WaitFor([](const std::string& m) { return TickHasKey(m, "z"); }));
  EXPECT_EQ(devices.ExitCode(1), "");
  // /new goes to the relays still up; the stopped relay's codes lead to
  // an answer from the proxy that it cannot be reached.
  for (int i = 0; i < kRelays; ++i) {
    const MadeRoom again = MakeRoom(Device(30 + i));
    ASSERT_TRUE(again.host) << proxy_.ErrorLog();
    EXPECT_GT(again.relay, 0) << again.code;
  }
  EXPECT_EQ(StatusOf("/r1-fleetroom", Device(40)), 502);
}

// A relay's name is what its codes begin with: a name the proxy's pattern
// does not read, or a named room without it, is refused at the start.
TEST(RelayNameTest, GurdoRelayRefusesANameOrNamedRoomTheProxyCannotRoute) {
  const struct {
    const char* options;
    const char* says;
  } kCases[] = {
      // options                              what gurdo-relay says
      {"--name R1",                           "--name: 1 to 16 lower-case letters and digits"},
      {"--name r-1",                          "--name: 1 to 16 lower-case letters and digits"},
      {"--name r1 --code fleetroom",          "--code: a room of the relay named r1 is r1- and 8 or more"},
      {"--code r1-fleetroom --name r2",       "--code: a room of the relay named r2 is r2- and 8 or more"},
      {"--name r1 --code r1-short",           "--code: a room of the relay named r1 is r1- and 8 or more"},
  };
  for (const auto& c : kCases) {
    std::string output;
    EXPECT_EQ(RunCommand({"sh", "-c", GURDO_BUILD_DIR "/gurdo-relay --port 1 " + std::string(c.options) + " 2>&1"},
                         &output),
              2)
        << c.options;
    EXPECT_NE(output.find(c.says), std::string::npos) << c.options << ": " << output;
  }
}

}  // namespace
