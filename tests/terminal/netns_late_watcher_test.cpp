// A late watcher over a slow link: two seats, 5 ms from the relay, play a
// two-player game with keys flowing from both; once the room's log holds
// many bundles of keys a third device joins from behind an 80 ms wire with
// loss and watches. Its history is more than one segment's worth, so its
// end arrives a round trip after the welcome, the seats' live ticks right
// behind it. The room plays on to the game's end, the watcher shows the
// host's picture, its log is the host's byte for byte, and gurdo-sim plays
// that log to the same picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "terminal/netns_room.h"

namespace {

const std::string kCode = "latewatch";
// The watcher joins once the log has so many bundles with keys: each a
// message of at least 12 bytes on the wire, more than a full segment (1448
// bytes) in all, so that the history cannot come whole with the welcome.
constexpr size_t kHistoryBundles = 150;

// The bundles with keys in a log: each a run of `type` lines.
size_t KeyBundles(const std::string& log) {
  size_t bundles = 0;
  bool in_bundle = false;
  for (const std::string& line : Lines(log)) {
    const bool key = line.rfind("type ", 0) == 0;
    if (key && !in_bundle) ++bundles;
    in_bundle = key;
  }
  return bundles;
}

// Devices 1 and 2 are the two seats; device 3 watches from behind 80 ms.
class NetnsLateWatcherTest : public NetnsRoomTest {
 protected:
  NetnsLateWatcherTest() : NetnsRoomTest({5, 5, 80}) {}

  // Both seats turn their aim, which spends no shot: a key from each about
  // every tick.
  void BothSeatsAim() {
    Device(1).SendKeys({"q"});
    Device(2).SendKeys({"u"});
    usleep(30000);
  }
};

TEST_F(NetnsLateWatcherTest, AWatcherBehindEightyMsJoinsALongGameAndTheRoomPlaysOn) {
  ASSERT_TRUE(LaunchRelay(kCode));
  ASSERT_TRUE(JoinToMenu(1, kCode));
  ASSERT_TRUE(JoinToMenu(2, kCode));
  // The host chooses two players and starts.
  for (int i = 0; i < 2; ++i) Device(1).SendKeys({"Right"});
  Device(1).SendKeys({"Enter"});
  ASSERT_TRUE(WaitUntil([&] { return Shows(1, "Gurdo for LX (Linux)") && Shows(2, "Gurdo for LX (Linux)"); }))
      << Device(2).Capture();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  const auto in_time = [&] { return std::chrono::steady_clock::now() < deadline; };
  while (KeyBundles(File("log1")) < kHistoryBundles && in_time()) BothSeatsAim();
  const size_t history = KeyBundles(File("log1"));
  ASSERT_GE(history, kHistoryBundles);
  // The watcher joins, and both seats' keys go on until it shows the game:
  // live ticks follow its history all through its join.
  ASSERT_TRUE(Launch("3", "device3", std::string(GURDO_PATH) + " --join ws://10.199.0.1:7681/" + kCode + " --record ../log3"));
  while (!Shows(3, "Gurdo for LX (Linux)") && in_time()) BothSeatsAim();
  ASSERT_TRUE(Shows(3, "Gurdo for LX (Linux)")) << Device(3).Capture() << File("device3/stderr.txt");
  // The keys typed during the join reach the host's log in their own time.
  EXPECT_TRUE(WaitUntil([&] { return KeyBundles(File("log1")) > history; })) << history;
  // Seat 2 fires until it is out of shots, which ends a two-player game;
  // the host's aim goes on beside it.
  while (!Shows(1, "Try Again?(Y/N)") && in_time()) {
    Device(2).SendKeys({"p"});
    Device(1).SendKeys({"q"});
    usleep(30000);
  }
  // Each device shows the question in its own time; the watcher's picture
  // is the host's while it blinks.
  for (int n = 1; n <= 3; ++n) {
    ASSERT_TRUE(WaitUntil([&] { return Shows(n, "Try Again?(Y/N)"); }))
        << "device " << n << "\n" << Device(n).Capture() << File("device" + std::to_string(n) + "/stderr.txt");
  }
  std::string host_screen;
  ASSERT_TRUE(WaitUntil([&] { return (host_screen = Device(1).CaptureFrame()).find("Try Again?(Y/N)") != std::string::npos; }));
  for (int n = 2; n <= 3; ++n) {
    std::string screen;
    EXPECT_TRUE(WaitUntil([&] { return (screen = Device(n).CaptureFrame()) == host_screen; }))
        << "device " << n << "\n" << screen << host_screen;
  }
  Device(1).SendKeys({"n"});
  ASSERT_TRUE(WaitUntil([&] { return Shows(1, "[ESC]/[CR]"); }));
  Device(1).SendKeys({"Escape"});
  // No device stopped: each ends as the host's program does, at its menu.
  for (int n = 1; n <= 3; ++n) {
    const std::string folder = "device" + std::to_string(n);
    ASSERT_TRUE(WaitUntil([&] { return !File(folder + "/exit.code").empty(); })) << Device(n).Capture();
    EXPECT_EQ(File(folder + "/exit.code"), "1\n") << File(folder + "/stderr.txt");
  }
  const std::string log = File("log1");
  EXPECT_EQ(File("log2"), log);
  EXPECT_EQ(File("log3"), log);
  // gurdo-sim plays the log to the picture at the question.
  std::ofstream(dir_ + "/question.script") << log.substr(0, log.rfind("type n\n")) << "screen\n";
  std::filesystem::create_directory(dir_ + "/sim");
  std::string sim_output;
  RunCommand({"sh", "-c", "cd " + dir_ + "/sim && " GURDO_SIM_PATH " ../question.script"}, &sim_output);
  EXPECT_TRUE(PictureHolds(Lines(host_screen), LastSimScreen(sim_output))) << sim_output << host_screen;
}

}  // namespace
