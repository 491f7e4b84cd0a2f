// Online play over a network with delay and loss: gurdo-relay in a network
// namespace of its own and four devices, the real program in terminals, in
// four more, each behind a wire of 10 to 80 ms one way and 2% loss. They
// play a four-player contest game from the menu to its end, which three
// seats bring on by spending their shots; three devices run ahead of the
// relay, going back when the others' keys come, and one plays as the relay
// says (--no-predict). Every device shows the same end, the logs are
// byte-identical, and gurdo-sim plays the log to the same picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "terminal/netns_room.h"

namespace {

const std::string kCode = "netnsroom";
constexpr int kDevices = 4;

// Seat n's aim and fire keys in a four-player game, and a key of another
// seat it tries, which the relay drops.
struct SeatKeys {
  std::vector<std::string> own;
  std::string other;
};
const SeatKeys kSeatKeys[kDevices] = {{{"v", "b"}, ""}, {{"w", "x"}, "c"}, {{"m", "o"}, "q"}, {{"u", "e"}, "3"}};

// Four devices behind wires of 10 to 80 ms one way.
class NetnsGameTest : public NetnsRoomTest {
 protected:
  NetnsGameTest() : NetnsRoomTest({10, 30, 55, 80}) {}

  bool AllShow(const std::string& text) {
    for (int n = 1; n <= kDevices; ++n) {
      if (!Shows(n, text)) return false;
    }
    return true;
  }
};

TEST_F(NetnsGameTest, FourDevicesBehindDelayAndLossPlayOneContestGame) {
  ASSERT_TRUE(LaunchRelay(kCode));
  // Seats are given in the order of joining: each device waits for the one
  // before it, and the first is the host.
  for (int n = 1; n <= kDevices; ++n) ASSERT_TRUE(JoinToMenu(n, kCode, n == 3 ? "--no-predict" : ""));
  // The host chooses four players and contest play, and starts.
  for (int i = 0; i < 4; ++i) Device(1).SendKeys({"Right"});
  Device(1).SendKeys({"Down"});
  Device(1).SendKeys({"Left"});
  Device(1).SendKeys({"Enter"});
  ASSERT_TRUE(WaitUntil([&] { return AllShow("Gurdo for LX (Linux)"); })) << Device(4).Capture();
  // Every seat types its own keys and tries another seat's while the board
  // is shown: the game passes them by, but the log keeps what the relay let
  // through.
  for (int round = 0; round < 4; ++round) {
    for (int n = 1; n <= kDevices; ++n) {
      const SeatKeys& keys = kSeatKeys[n - 1];
      Device(n).SendKeys({keys.own[static_cast<size_t>(round) % keys.own.size()]});
      if (!keys.other.empty()) Device(n).SendKeys({keys.other});
    }
  }
  // Seats 2 to 4 fire until the game ends: a seat that has spent its 30
  // shots with invaders left is eliminated, and the third elimination ends
  // a four-player game. Shots typed during the board, the stage interlude
  // and the buzzes are passed by, so the count of keys is not fixed. About
  // one shot a tick, well inside what the relay takes from one device.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (!Shows(1, "Try Again?(Y/N)") && std::chrono::steady_clock::now() < deadline) {
    for (int n = 2; n <= kDevices; ++n) Device(n).SendKeys({kSeatKeys[n - 1].own[1]});
    usleep(40000);
  }
  // The question blinks in each device's own time: each is waited for on
  // its own, not all at one moment.
  for (int n = 1; n <= kDevices; ++n) {
    ASSERT_TRUE(WaitUntil([&] { return Shows(n, "Try Again?(Y/N)"); }))
        << "device " << n << "\n" << Device(n).Capture();
  }
  // The question blinks, and each device blinks in its own time: its
  // picture is taken while the question shows.
  std::string host_screen;
  ASSERT_TRUE(WaitUntil([&] { return (host_screen = Device(1).CaptureFrame()).find("Try Again?(Y/N)") != std::string::npos; }));
  for (int n = 2; n <= kDevices; ++n) {
    std::string screen;
    EXPECT_TRUE(WaitUntil([&] { return (screen = Device(n).CaptureFrame()) == host_screen; }))
        << "device " << n << "\n" << screen << host_screen;
  }
  Device(1).SendKeys({"n"});
  ASSERT_TRUE(WaitUntil([&] { return AllShow("[ESC]/[CR]"); }));
  Device(1).SendKeys({"Escape"});
  for (int n = 1; n <= kDevices; ++n) {
    const std::string folder = "device" + std::to_string(n);
    ASSERT_TRUE(WaitUntil([&] { return !File(folder + "/exit.code").empty(); })) << Device(n).Capture();
    EXPECT_EQ(File(folder + "/exit.code"), "1\n") << File(folder + "/stderr.txt");
  }
  const std::string log = File("log1");
  for (int n = 2; n <= kDevices; ++n) EXPECT_EQ(File("log" + std::to_string(n)), log) << "log " << n;
  // The devices that ran ahead went back when the others' keys came.
  for (int n = 1; n <= kDevices; ++n) {
    const std::string said = File("device" + std::to_string(n) + "/stderr.txt");
    std::smatch went_back;
    const bool ahead = std::regex_search(said, went_back, std::regex("running ahead: ([0-9]+) moments put back"));
    EXPECT_EQ(ahead, n != 3) << said;
    EXPECT_EQ(said.find("differs"), std::string::npos) << "the screens' hashes agreed\n" << said;
    if (ahead) {
      EXPECT_GT(std::stoi(went_back[1]), 0) << said;
    }
  }
  for (const SeatKeys& keys : kSeatKeys) {
    for (const std::string& key : keys.own) EXPECT_NE(log.find("type " + key + "\n"), std::string::npos) << key;
    if (!keys.other.empty()) {
      EXPECT_EQ(log.find("type " + keys.other + "\n"), std::string::npos) << keys.other;
    }
  }
  // The host's device kept its choices: four players, contest play.
  const std::string settings = File("device1/gurdo.cfg");
  ASSERT_GE(settings.size(), 2u);
  EXPECT_EQ(settings[0], 4);
  EXPECT_EQ(settings[1], 1);
  // Each seat was held from its own namespace's address.
  EXPECT_NE(File("device1/stderr.txt")
                .find("the room's seats were held by: 1 10.199.0.11, 2 10.199.0.12, 3 10.199.0.13, 4 10.199.0.14"),
            std::string::npos)
      << File("device1/stderr.txt");
  // gurdo-sim plays the log to the picture every device showed at the
  // question, and on to the same end.
  std::ofstream(dir_ + "/question.script") << log.substr(0, log.rfind("type n\n")) << "screen\n";
  std::filesystem::create_directory(dir_ + "/sim");
  std::string sim_output;
  RunCommand({"sh", "-c", "cd " + dir_ + "/sim && " GURDO_SIM_PATH " ../question.script"}, &sim_output);
  EXPECT_TRUE(PictureHolds(Lines(host_screen), LastSimScreen(sim_output))) << sim_output << host_screen;
  std::string sim_end;
  RunCommand({"sh", "-c", "cd " + dir_ + "/sim && rm -f gurdo.cfg && " GURDO_SIM_PATH " ../log1"}, &sim_end);
  EXPECT_NE(sim_end.find("exit 1"), std::string::npos) << sim_end;
}

}  // namespace
