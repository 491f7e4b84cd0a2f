// gurdo-relay's limits on what strangers hold, with small limits given by
// its options: connections in all and from one address, plain connections
// held too long, floods of control frames, rooms made by /new and kept by a
// host alone, guessed codes, a page's Origin; a named room that starts again,
// and one line of the log an event.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "terminal/raw_websocket.h"
#include "terminal/relay_process.h"
#include "terminal/welcomed_seat.h"

namespace {

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

bool Welcome(const std::string& message) { return StartsWith(message, "welcome "); }

// A loopback address of a stranger's own, 127.0.0.N.
std::string Stranger(int n) { return "127.0.0." + std::to_string(n); }

class RelayLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/gurdo-limits-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  void TearDown() override {
    relay_.Stop();
    std::filesystem::remove_all(dir_);
  }

  void StartRelay(const std::vector<std::string>& extra) {
    ASSERT_TRUE(relay_.Start(kCode, dir_ + "/room.log", extra, dir_ + "/stderr.txt"));
  }
  std::string RelayStderr() { return ReadFileText(dir_ + "/stderr.txt"); }

  // A WebSocket to `path` from `source`, welcomed, or nullptr.
  std::unique_ptr<RawWebSocket> Joined(const std::string& path, const std::string& source = "127.0.0.1",
                                       const std::string& origin = "") {
    auto client = std::make_unique<RawWebSocket>();
    if (client->Open(relay_.Port(), path, origin, 10000, source) != 101 || !client->WaitFor(Welcome) ||
        !NameSettingsIfHost(*client)) {
      return nullptr;
    }
    return client;
  }
  bool Refused(const std::string& path, const std::string& source = "127.0.0.1", const std::string& origin = "") {
    RawWebSocket client;
    return client.Open(relay_.Port(), path, origin, 10000, source) != 101;
  }

  // The named room's bundles still come to a player in it.
  void RoomTicksOn(RawWebSocket& player) {
    const size_t seen = player.Messages().size();
    EXPECT_TRUE(player.WaitFor([](const std::string& m) { return StartsWith(m, "tick "); }, 30000, seen));
    EXPECT_FALSE(player.Closed());
  }

  static constexpr const char* kCode = "limitsroom";
  std::string dir_;
  RelayProcess relay_;
};

TEST_F(RelayLimitsTest, PlainConnectionsAreLimitedByAddressAndHeldOnlySoLong) {
  StartRelay({"--connections-per-address", "3", "--http-seconds", "2"});
  auto player = Joined(std::string("/") + kCode);
  ASSERT_TRUE(player);
  // Connections that send nothing: three from one address are taken, a
  // fourth is closed at once; another address still gets in.
  std::vector<std::unique_ptr<RawWebSocket>> idle;
  for (int i = 0; i < 3; ++i) {
    idle.push_back(std::make_unique<RawWebSocket>());
    ASSERT_TRUE(idle.back()->Connect(relay_.Port(), Stranger(2)));
  }
  RawWebSocket fourth;
  ASSERT_TRUE(fourth.Connect(relay_.Port(), Stranger(2)));
  EXPECT_TRUE(fourth.WaitEnded(1000));
  EXPECT_FALSE(idle[0]->WaitEnded(300));
  EXPECT_TRUE(Joined(std::string("/") + kCode, Stranger(3)));
  // Held without a request past the time, and a request left unfinished:
  // both are closed.
  ASSERT_TRUE(idle[1]->SendRaw("GET /index.html HTTP/1.1\r\nHost: x\r\n"));
  for (auto& connection : idle) EXPECT_TRUE(connection->WaitEnded(10000));
  RoomTicksOn(*player);
}

TEST_F(RelayLimitsTest, NewConnectionsFromOneAddressComeAtARate) {
  StartRelay({"--connections-per-second", "1"});
  // A burst of four at once, then one a second: of twenty at once from one
  // address, the last are closed unread.
  std::vector<std::unique_ptr<RawWebSocket>> burst;
  int ended = 0;
  for (int i = 0; i < 20; ++i) {
    burst.push_back(std::make_unique<RawWebSocket>());
    ASSERT_TRUE(burst.back()->Connect(relay_.Port(), Stranger(4)));
  }
  for (auto& connection : burst) ended += connection->WaitEnded(300) ? 1 : 0;
  EXPECT_GE(ended, 10);
  EXPECT_LE(ended, 16);
  EXPECT_TRUE(Joined(std::string("/") + kCode, Stranger(5)));
}

TEST_F(RelayLimitsTest, TheRelaysConnectionsInAllAreLimitedAndAHogIsLetGo) {
  StartRelay({"--max-connections", "8", "--http-seconds", "2"});
  auto player = Joined(std::string("/") + kCode);
  ASSERT_TRUE(player);
  // Seven idle connections from seven addresses fill the relay: an eighth
  // stranger is closed at once, and a join must wait until they are let go.
  std::vector<std::unique_ptr<RawWebSocket>> hogs;
  for (int n = 10; n < 17; ++n) {
    hogs.push_back(std::make_unique<RawWebSocket>());
    ASSERT_TRUE(hogs.back()->Connect(relay_.Port(), Stranger(n)));
  }
  RawWebSocket more;
  ASSERT_TRUE(more.Connect(relay_.Port(), Stranger(20)));
  EXPECT_TRUE(more.WaitEnded(1000));
  EXPECT_TRUE(WaitUntil([&] { return Joined(std::string("/") + kCode, Stranger(21)) != nullptr; }));
  RoomTicksOn(*player);
  EXPECT_NE(RelayStderr().find("refused 127.0.0.20: the relay has its most connections"), std::string::npos)
      << RelayStderr();
}

TEST_F(RelayLimitsTest, AFloodOfPingsIsCutOffAndTheRoomGoesOn) {
  StartRelay({"--control-bytes", "256"});
  auto host = Joined(std::string("/") + kCode);
  auto flooder = Joined(std::string("/") + kCode, Stranger(2));
  ASSERT_TRUE(host && flooder);
  for (int i = 0; i < 20000 && !flooder->Closed(); ++i) {
    if (!flooder->SendFrame(RawWebSocket::kPing, true, "")) break;
    if (i % 1000 == 0) flooder->Drain();
  }
  EXPECT_TRUE(flooder->WaitClosed());
  EXPECT_EQ(flooder->CloseReason(), "too many control frames");
  // A ping now and then is no flood.
  auto pinger = Joined(std::string("/") + kCode, Stranger(3));
  ASSERT_TRUE(pinger);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(pinger->SendFrame(RawWebSocket::kPing, true, "are you there"));
    RoomTicksOn(*pinger);
  }
  RoomTicksOn(*host);
}

TEST_F(RelayLimitsTest, NewRoomsAreLimitedByAddressAndInAll) {
  StartRelay({"--new-rooms-per-address", "2", "--new-rooms-per-minute", "4", "--joins-per-minute", "1000"});
  std::vector<std::unique_ptr<RawWebSocket>> hosts;
  for (int i = 0; i < 2; ++i) {
    hosts.push_back(Joined("/new", Stranger(2)));
    ASSERT_TRUE(hosts.back());
  }
  EXPECT_TRUE(Refused("/new", Stranger(2)));
  hosts.push_back(Joined("/new", Stranger(3)));
  hosts.push_back(Joined("/new", Stranger(4)));
  ASSERT_TRUE(hosts[2] && hosts[3]);
  // Four this minute: a fifth address is refused too, and the named room
  // can still be joined.
  EXPECT_TRUE(Refused("/new", Stranger(5)));
  EXPECT_TRUE(Joined(std::string("/") + kCode, Stranger(5)));
}

TEST_F(RelayLimitsTest, AHostAloneWithoutAGameIsGivenBackItsRoom) {
  StartRelay({"--lone-host-seconds", "2", "--new-rooms-per-address", "1"});
  auto host = Joined("/new", Stranger(2));
  ASSERT_TRUE(host);
  // It says it is outside a game, as it would at the menu: not enough.
  for (int i = 0; i < 6 && !host->Closed(); ++i) {
    ASSERT_TRUE(host->SendText("game 0"));
    host->WaitFor([](const std::string& m) { return StartsWith(m, "stop "); }, 1000);
  }
  EXPECT_TRUE(host->WaitFor([](const std::string& m) { return m.find("no player joined the host") != std::string::npos; }));
  EXPECT_TRUE(host->WaitClosed());
  // Its room given back, the address may host another.
  EXPECT_TRUE(WaitUntil([&] { return Joined("/new", Stranger(2)) != nullptr; }));
  // A host with a second player keeps its room.
  auto named_host = Joined(std::string("/") + kCode);
  auto second = Joined(std::string("/") + kCode, Stranger(3));
  ASSERT_TRUE(named_host && second);
  for (int i = 0; i < 4; ++i) RoomTicksOn(*named_host);
  EXPECT_FALSE(named_host->WaitFor([](const std::string& m) { return StartsWith(m, "stop "); }, 3000));
}

TEST_F(RelayLimitsTest, GuessedCodesAreLimitedInAll) {
  StartRelay({"--failed-joins-per-minute", "5", "--joins-per-minute", "1000"});
  // Five wrong codes from five addresses: then the right code is refused
  // as well, from anywhere, and the relay says why.
  for (int n = 2; n < 7; ++n) EXPECT_TRUE(Refused("/guessroom" + std::to_string(n), Stranger(n)));
  EXPECT_TRUE(Refused(std::string("/") + kCode, Stranger(8)));
  EXPECT_NE(RelayStderr().find("too many failed joins this minute"), std::string::npos) << RelayStderr();
}

TEST_F(RelayLimitsTest, APageJoinsOnlyFromANameTheRelayServes) {
  StartRelay({"--origin", "play.example", "--origin", "proxy.example:443"});
  const std::string port = std::to_string(relay_.Port());
  const std::string path = std::string("/") + kCode;
  struct Door {
    std::string origin;
    bool admitted;
  };
  const std::vector<Door> doors = {
      {"http://play.example:" + port, true},
      {"https://PLAY.example:" + port, true},
      {"https://proxy.example", true},
      {"http://play.example:1", false},
      {"http://proxy.example", false},
      {"http://elsewhere.example:" + port, false},
      // The relay's own address, not among the names it was given.
      {"http://127.0.0.1:" + port, false},
      {"http://play.example.elsewhere.example:" + port, false},
      // Cut: past what the relay reads of a header.
      {"http://play.example:" + port + std::string(2000, '0'), false},
      {"http://play.example:" + port + "/" + std::string(2000, 'a'), false},
  };
  for (const Door& door : doors) {
    SCOPED_TRACE(door.origin.substr(0, 60));
    EXPECT_EQ(Joined(path, "127.0.0.1", door.origin) != nullptr, door.admitted);
  }
}

TEST_F(RelayLimitsTest, ANamedRoomStartsAgainWhenItsLastDeviceHasLeft) {
  StartRelay({"--joins-per-minute", "1000"});
  const std::string path = std::string("/") + kCode;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    auto host = Joined(path);
    auto second = Joined(path, Stranger(2));
    ASSERT_TRUE(host && second);
    EXPECT_EQ(WelcomedSeat(host->Messages()[0]), 1) << host->Messages()[0];
    EXPECT_EQ(WelcomedSeat(second->Messages()[0]), 2) << second->Messages()[0];
    host.reset();
    // The host gone, the game stops; the other is let go.
    EXPECT_TRUE(second->WaitFor([](const std::string& m) { return StartsWith(m, "stop "); }));
    EXPECT_TRUE(second->WaitClosed());
  }
}

TEST_F(RelayLimitsTest, RefusalsAreLoggedOneLineAnEventAtARate) {
  StartRelay({"--joins-per-minute", "100000", "--failed-joins-per-minute", "100000",
              "--connections-per-second", "100000"});
  for (int i = 0; i < 300; ++i) {
    EXPECT_TRUE(Refused("/wrongcode" + std::to_string(i), Stranger(2 + i % 200)));
  }
  relay_.Stop();
  const std::string log = RelayStderr();
  EXPECT_EQ(log.find("denied"), std::string::npos) << log;
  EXPECT_NE(log.find("gurdo-relay: refused 127.0.0."), std::string::npos) << log;
  EXPECT_NE(log.find(": no room of that code\n"), std::string::npos) << log;
  size_t lines = 0;
  for (const char c : log) lines += c == '\n' ? 1 : 0;
  EXPECT_LT(lines, 150u) << log;
  // The code asked for is the stranger's word, and never in the log.
  EXPECT_EQ(log.find("wrongcode"), std::string::npos) << log;
}

TEST(RelayCodeTest, GurdoRelayTakesNoShortCode) {
  std::string output;
  EXPECT_EQ(RunCommand({"sh", "-c", GURDO_BUILD_DIR "/gurdo-relay --port 1 --code shortly 2>&1"}, &output), 2);
  EXPECT_NE(output.find("--code: a room code of gurdo-relay is 8 to 64"), std::string::npos) << output;
}

}  // namespace
