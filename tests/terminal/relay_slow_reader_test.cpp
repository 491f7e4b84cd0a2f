// gurdo-relay and a room connection that reads too slowly: past its queue
// (a short one given by the option) it is let go with one line of the log,
// what it left unread dropped, and the room goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "terminal/raw_websocket.h"
#include "terminal/relay_process.h"
#include "terminal/welcomed_seat.h"

namespace {

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

bool Welcome(const std::string& message) { return message.rfind("welcome ", 0) == 0; }
bool Tick(const std::string& message) { return message.rfind("tick ", 0) == 0; }

TEST(RelaySlowReaderTest, AReaderThatCannotKeepUpIsLetGoInOneLogLine) {
  char pattern[] = "/tmp/gurdo-slow-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  RelayProcess relay;
  ASSERT_TRUE(relay.Start("slowroom", dir + "/room.log",
                          {"--queue-seconds", "1", "--joins-per-minute", "1000000", "--joins-at-once", "100",
                           "--connections-per-second", "100000", "--connections-per-address", "100"},
                          dir + "/stderr.txt"));
  RawWebSocket host;
  ASSERT_EQ(host.Open(relay.Port(), "/slowroom"), 101);
  ASSERT_TRUE(host.WaitFor(Welcome));
  ASSERT_TRUE(NameSettingsIfHost(host));
  // Seat 2, reading nothing more after its welcome, into a small buffer.
  RawWebSocket reader;
  reader.SetReceiveBuffer(4096);
  ASSERT_EQ(reader.Open(relay.Port(), "/slowroom"), 101);
  ASSERT_TRUE(reader.WaitFor(Welcome));
  // A seat taken and given back over and over: each time every device is
  // told the seats' holders, the reader too. Each visitor sends what the
  // room closes it for, so its seat is free at once (a seat that merely
  // drops is kept for its player).
  const auto cut_off = [&] { return ReadFileText(dir + "/stderr.txt").find("too slow to read") != std::string::npos; };
  for (int i = 0; i < 50000 && !cut_off(); ++i) {
    RawWebSocket visitor;
    ASSERT_EQ(visitor.Open(relay.Port(), "/slowroom"), 101);
    ASSERT_TRUE(visitor.WaitFor(Welcome));
    ASSERT_TRUE(visitor.SendText("not a message of the room"));
    ASSERT_TRUE(visitor.WaitEnded(10000));
    if (i % 20 == 0) host.Drain();
  }
  ASSERT_TRUE(WaitUntil(cut_off)) << ReadFileText(dir + "/stderr.txt");
  // Let go: what it reads now ends soon, the queue it had dropped.
  EXPECT_TRUE(reader.WaitEnded(10000));
  const std::string log = ReadFileText(dir + "/stderr.txt");
  EXPECT_EQ(Count(log, "too slow to read"), 1u) << log;
  // The host reads as a device does, and plays on.
  host.Drain();
  const size_t seen = host.Messages().size();
  EXPECT_TRUE(host.WaitFor(Tick, 30000, seen));
  EXPECT_FALSE(host.Closed());
  relay.Stop();
  std::filesystem::remove_all(dir);
}

}  // namespace
