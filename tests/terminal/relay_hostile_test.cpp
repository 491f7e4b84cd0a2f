// gurdo-relay against clients that break the rules: a host and a second
// seat play on while another client names seats, sends other seats' keys,
// binary, unmasked, fragmented, oversized or malformed messages, floods,
// a wrong code or Origin, or joins too often. Each is refused or cut off,
// the players' bundles go on and the room's log holds none of its keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "terminal/raw_websocket.h"
#include "terminal/relay_process.h"
#include "terminal/welcomed_seat.h"

namespace {

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// A tick bundle that carries `key` (in key text).
std::function<bool(const std::string&)> BundleWith(const std::string& key) {
  return [key](const std::string& message) {
    return StartsWith(message, "tick ") && (message + " ").find(" " + key + " ", 5) != std::string::npos;
  };
}

// The relay's answers to a client's keys (`placed T`, in order) read before
// the first message `until` takes.
std::vector<std::string> AnswersBefore(const RawWebSocket& client, const std::function<bool(const std::string&)>& until) {
  const std::vector<std::string>& read = client.Messages();
  std::vector<std::string> answers;
  std::copy_if(read.begin(), std::find_if(read.begin(), read.end(), until), std::back_inserter(answers),
               [](const std::string& m) { return StartsWith(m, "placed "); });
  return answers;
}

class RelayHostileTest : public ::testing::Test {
 protected:
  // A two-player game whose seat 1 aims with z x and fires with c, seat 2
  // aims with u i o and fires with p, as the host's device reports it.
  static constexpr const char* kScene = "game 2 zx c uio p";

  void SetUp() override {
    char pattern[] = "/tmp/gurdo-hostile-XXXXXX";
    dir_ = mkdtemp(pattern);
    log_path_ = dir_ + "/room.log";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void StartRelay(const std::vector<std::string>& extra = {"--joins-per-minute", "1000"}) {
    ASSERT_TRUE(relay_.Start(kCode, log_path_, extra));
  }
  std::string Path() const { return std::string("/") + kCode; }

  // A client of the room, welcomed with `welcome` (e.g. "welcome 5 2": version 5, seat 2).
  std::unique_ptr<RawWebSocket> Joined(const std::string& welcome, const std::string& path = "") {
    auto client = std::make_unique<RawWebSocket>();
    EXPECT_EQ(client->Open(relay_.Port(), path.empty() ? Path() : path), 101);
    EXPECT_TRUE(client->WaitFor([&](const std::string& m) { return StartsWith(m, "welcome "); }));
    const std::string first = client->Messages().empty() ? "" : client->Messages()[0];
    EXPECT_TRUE(StartsWith(first, welcome + " ")) << first;
    EXPECT_TRUE(NameSettingsIfHost(*client));
    return client;
  }

  // The host's messages so far have been taken: its next key, one it has
  // not typed before, is in a bundle.
  void Settle() {
    static const std::string kHostKeys = "0123456789ABCDEFGHJKLQRSTVWY";
    ASSERT_LT(settled_, kHostKeys.size());
    const std::string key(1, kHostKeys[settled_++]);
    ASSERT_TRUE(host_->SendText("key " + key));
    ASSERT_TRUE(host_->WaitFor(BundleWith(key))) << key;
  }

  // The host and seat 2 in a game.
  void StartGame() {
    StartRelay();
    host_ = Joined("welcome 5 1");
    seat2_ = Joined("welcome 5 2");
    ASSERT_TRUE(host_->SendText(kScene));
    Settle();
  }

  // Both seats' keys still reach every player's bundles.
  void GameGoesOn(const std::string& host_key, const std::string& seat2_key) {
    ASSERT_TRUE(host_->SendText("key " + host_key));
    ASSERT_TRUE(seat2_->SendText("key " + seat2_key));
    for (RawWebSocket* player : {host_.get(), seat2_.get()}) {
      EXPECT_TRUE(player->WaitFor(BundleWith(host_key))) << host_key;
      EXPECT_TRUE(player->WaitFor(BundleWith(seat2_key))) << seat2_key;
      EXPECT_FALSE(player->Closed());
    }
  }

  // The room's log, once the relay has ended.
  std::string FinalLog() {
    EXPECT_EQ(relay_.Stop(), 0);
    return ReadFileText(log_path_);
  }

  static constexpr const char* kCode = "hostileroom";
  std::string dir_;
  std::string log_path_;
  RelayProcess relay_;
  std::unique_ptr<RawWebSocket> host_;
  std::unique_ptr<RawWebSocket> seat2_;
  size_t settled_ = 0;
};

TEST_F(RelayHostileTest, AClientCannotNameItsSeatNorTakeAnotherSeatsKeys) {
  StartGame();
  // Seat 2 types the host's aim and fire keys and menu keys, reports a
  // game of its own that would make them its keys, and its own key last.
  for (const char* message : {"key z", "key c", "key \\r", "key \\e", "game 2 u p zxc v", "key z", "key u"}) {
    ASSERT_TRUE(seat2_->SendText(message));
  }
  ASSERT_TRUE(host_->WaitFor(BundleWith("u")));
  // Seat 2 alone is told of each of its keys, before the bundle with its
  // own: dropped, but that one.
  ASSERT_TRUE(seat2_->WaitFor(BundleWith("u")));
  const auto own = std::find_if(seat2_->Messages().begin(), seat2_->Messages().end(), BundleWith("u"));
  std::vector<std::string> answers(5, "placed 0");
  answers.push_back("placed " + own->substr(5, own->find(' ', 5) - 5));
  EXPECT_EQ(AnswersBefore(*seat2_, BundleWith("u")), answers);
  EXPECT_EQ(AnswersBefore(*host_, BundleWith("u")).size(), settled_);
  // A path that names a seat gets none: the game has started, it watches,
  // and its keys count for nothing.
  auto claimant = Joined("welcome 5 watch", Path() + "?seat=1");
  ASSERT_TRUE(claimant->SendText("key z"));
  ASSERT_TRUE(claimant->SendText("key i"));
  // A device that says it was welcomed to seat 1 sends no message of the
  // room, and is closed.
  auto pretender = Joined("welcome 5 watch");
  ASSERT_TRUE(pretender->SendText("welcome 1 12:00:00.00"));
  EXPECT_TRUE(pretender->WaitClosed());
  GameGoesOn("x", "o");
  ASSERT_TRUE(claimant->WaitFor(BundleWith("o")));
  EXPECT_EQ(AnswersBefore(*claimant, BundleWith("o")), (std::vector<std::string>{"placed 0", "placed 0"}));
  const std::string log = FinalLog();
  EXPECT_NE(log.find("type u\n"), std::string::npos) << log;
  for (const char* dropped : {"type z\n", "type c\n", "type \\r\n", "type \\e\n", "type i\n"}) {
    EXPECT_EQ(log.find(dropped), std::string::npos) << dropped << " in\n" << log;
  }
}

TEST_F(RelayHostileTest, ALateJoinerGetsTheLogSoFarAndWatches) {
  StartGame();
  GameGoesOn("z", "u");
  auto late = Joined("welcome 5 watch");
  // The bundles so far, then the game as it goes on.
  EXPECT_TRUE(late->WaitFor(BundleWith("z")));
  EXPECT_TRUE(late->WaitFor(BundleWith("u")));
  ASSERT_TRUE(late->SendText("key i"));
  GameGoesOn("x", "o");
  EXPECT_TRUE(late->WaitFor(BundleWith("o")));
  EXPECT_EQ(FinalLog().find("type i\n"), std::string::npos);
}

// Messages that close the connection that sends them, each sent by a
// third seat's client in a three-player game (its keys b n m) while the
// game goes on; the closing reason when the relay gives one of its own.
struct BadMessages {
  const char* name;
  std::function<void(RawWebSocket&)> send;
  const char* reason;
};

// The relay's limit of a message's length, in bytes.
constexpr size_t kMessageLimitBytes = 512;

TEST_F(RelayHostileTest, BadMessagesCloseTheirConnectionAndTheGameGoesOn) {
  using Frame = RawWebSocket;
  const std::vector<BadMessages> cases = {
      {"binary", [](RawWebSocket& c) { c.SendFrame(Frame::kBinary, true, "key b"); }, "binary message"},
      {"binary fragments", [](RawWebSocket& c) {
         c.SendFrame(Frame::kBinary, false, "key");
         c.SendFrame(Frame::kContinuation, true, " b");
       }, "binary message"},
      {"oversized", [](RawWebSocket& c) { c.SendText(std::string(4000, 'k')); }, "message too long"},
      // Past the limit, then a message of its own: the whole is one message.
      {"oversized with a key at its end", [](RawWebSocket& c) {
         c.SendText(std::string(kMessageLimitBytes, ' ') + "key b");
       }, "message too long"},
      {"oversized in fragments", [](RawWebSocket& c) {
         for (int i = 0; i < 5; ++i) c.SendFrame(i == 0 ? Frame::kText : Frame::kContinuation, false, std::string(200, 'k'));
         c.SendFrame(Frame::kContinuation, true, "key b");
       }, "message too long"},
      {"two messages in one", [](RawWebSocket& c) { c.SendText("key b\nkey b"); }, nullptr},
      {"not a message", [](RawWebSocket& c) { c.SendText("seat 1"); }, nullptr},
      {"flood", [](RawWebSocket& c) {
         for (int i = 0; i < 2000; ++i) c.SendText("key z");
       }, "too many messages"},
      // Closed by the library itself: to the room a device that dropped,
      // whose seat is kept for it (the last case, so).
      {"not UTF-8", [](RawWebSocket& c) { c.SendText("key b\xff"); }, nullptr},
  };
  StartRelay();
  host_ = Joined("welcome 5 1");
  seat2_ = Joined("welcome 5 2");
  for (const BadMessages& bad : cases) {
    SCOPED_TRACE(bad.name);
    auto attacker = Joined("welcome 5 3");
    ASSERT_TRUE(host_->SendText("game 3 zx c uio p bn m"));
    Settle();
    bad.send(*attacker);
    EXPECT_TRUE(attacker->WaitClosed());
    if (bad.reason != nullptr) {
      EXPECT_EQ(attacker->CloseReason(), bad.reason);
    }
    // Back at the menu, where seat 3 is free to be taken again.
    ASSERT_TRUE(host_->SendText("game 0"));
    Settle();
  }
  ASSERT_TRUE(host_->SendText(kScene));
  Settle();
  GameGoesOn("x", "o");
  const std::string log = FinalLog();
  for (const char* dropped : {"type b\n", "type z\n", "type k\n"}) {
    EXPECT_EQ(log.find(dropped), std::string::npos) << dropped << " in\n" << log;
  }
}

TEST_F(RelayHostileTest, AMessageInFragmentsCountsAsOne) {
  StartGame();
  ASSERT_TRUE(seat2_->SendFrame(RawWebSocket::kText, false, "ke"));
  ASSERT_TRUE(seat2_->SendFrame(RawWebSocket::kPing, true, "between"));
  ASSERT_TRUE(seat2_->SendFrame(RawWebSocket::kContinuation, false, "y "));
  ASSERT_TRUE(seat2_->SendFrame(RawWebSocket::kContinuation, true, "u"));
  EXPECT_TRUE(host_->WaitFor(BundleWith("u")));
  GameGoesOn("x", "o");
}

TEST_F(RelayHostileTest, AWrongCodeOrOriginIsRefusedAtTheDoor) {
  StartGame();
  const std::string own_origin = "http://127.0.0.1:" + std::to_string(relay_.Port());
  struct Door {
    std::string path;
    std::string origin;
    bool admitted;
  };
  const std::vector<Door> doors = {
      {"/wrongroom", "", false},
      {"/hostileroo", "", false},
      {"/hostileroomx", "", false},
      {"/", "", false},
      {Path(), "http://elsewhere.example", false},
      {Path(), "http://127.0.0.1:1", false},
      {Path(), "null", false},
      {Path(), own_origin, true},
  };
  for (const Door& door : doors) {
    SCOPED_TRACE(door.path + " from " + door.origin);
    RawWebSocket client;
    const int status = client.Open(relay_.Port(), door.path, door.origin);
    EXPECT_EQ(status == 101, door.admitted) << status;
  }
  GameGoesOn("x", "o");
}

TEST_F(RelayHostileTest, JoinsFromOneAddressAreLimited) {
  // So many at once: a fourth is refused until one of three has left.
  StartRelay({"--joins-at-once", "3"});
  std::vector<std::unique_ptr<RawWebSocket>> open;
  for (const char* welcome : {"welcome 5 1", "welcome 5 2", "welcome 5 3"}) open.push_back(Joined(welcome));
  RawWebSocket fourth;
  EXPECT_NE(fourth.Open(relay_.Port(), Path()), 101);
  open.pop_back();
  EXPECT_TRUE(WaitUntil([&] { return fourth.Open(relay_.Port(), Path()) == 101; }));
  ASSERT_TRUE(open[0]->SendText("key z"));
  EXPECT_TRUE(open[1]->WaitFor(BundleWith("z")));
  relay_.Stop();
  open.clear();

  // So many attempts a minute, those with a wrong code too: then the
  // right code is refused as well, and the one that got in plays on.
  StartRelay({"--joins-per-minute", "4"});
  host_ = Joined("welcome 5 1");
  for (int i = 0; i < 3; ++i) {
    RawWebSocket wrong;
    EXPECT_NE(wrong.Open(relay_.Port(), "/wrongroom"), 101);
  }
  RawWebSocket refused;
  EXPECT_NE(refused.Open(relay_.Port(), Path()), 101);
  Settle();
}

// Hashes that differ from the host's end nothing for the others: a
// watcher's count for nothing at all; a seat's device is told to start
// again, and taking its seat back by its token on a new connection, is let
// go alone when it differs again. The room plays on.
TEST_F(RelayHostileTest, OddHashesEndNothingForTheOthers) {
  StartGame();
  auto watcher = Joined("welcome 5 watch");
  const std::string seat2_welcome = seat2_->Messages()[0];
  // welcome 5 2 CLOCK TOKEN SETTINGS
  const size_t token_at = seat2_welcome.find(' ', std::string("welcome 5 2 ").size()) + 1;
  const std::string token = seat2_welcome.substr(token_at, 32);
  ASSERT_EQ(seat2_welcome.substr(token_at + 32), " none") << seat2_welcome;
  // Past tick 36, so that both hashed ticks have come.
  ASSERT_TRUE(host_->WaitFor([](const std::string& m) { return StartsWith(m, "tick ") && std::atoi(m.c_str() + 5) > 40; }));
  ASSERT_TRUE(watcher->SendText("hash 18 00000000000000ff"));
  ASSERT_TRUE(host_->SendText("hash 18 00000000000000aa"));
  ASSERT_TRUE(watcher->SendText("hash 36 00000000000000ee"));
  ASSERT_TRUE(seat2_->SendText("hash 18 00000000000000bb"));
  ASSERT_TRUE(seat2_->WaitFor([](const std::string& m) { return m == "again"; }));
  seat2_.reset();
  // The program started again: a new connection, its token given back.
  auto again = Joined("welcome 5 watch");
  const size_t before_back = again->Messages().size();
  ASSERT_TRUE(again->SendText("back " + token));
  ASSERT_TRUE(again->WaitFor([&](const std::string& m) { return StartsWith(m, "welcome 5 2 ") && m.ends_with(token + " none"); }, 30000, before_back));
  ASSERT_TRUE(host_->SendText("hash 36 00000000000000cc"));
  ASSERT_TRUE(again->SendText("hash 18 00000000000000aa"));
  ASSERT_TRUE(again->SendText("hash 36 00000000000000cd"));
  ASSERT_TRUE(again->WaitClosed());
  EXPECT_EQ(again->CloseReason(), "this device's game differs from the host's at tick 36");
  EXPECT_TRUE(std::any_of(again->Messages().begin(), again->Messages().end(), [](const std::string& m) {
    return StartsWith(m, "stop ") && m.ends_with(" this device's game differs from the host's at tick 36");
  }));
  // The host and the watcher play on, told of nothing but the seats: the
  // seat let go comes to the host when the relay has let the device go.
  Settle();
  ASSERT_TRUE(watcher->WaitFor(BundleWith(std::string(1, "0123456789"[settled_ - 1]))));
  EXPECT_TRUE(host_->WaitFor([](const std::string& m) { return m == "holders 127.0.0.1 - - -"; }));
  for (RawWebSocket* device : {host_.get(), watcher.get()}) {
    device->Drain();
    EXPECT_FALSE(device->Closed());
    for (const std::string& message : device->Messages()) EXPECT_FALSE(StartsWith(message, "stop ")) << message;
  }
}

}  // namespace
