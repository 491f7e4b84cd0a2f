// Online play over a network with delay and loss: gurdo-relay in a network
// namespace of its own and four devices, the real program in terminals, in
// four more, each behind a wire of 10 to 80 ms one way and 2% loss. They
// play a four-player contest game from the menu to its end, which three
// seats bring on by spending their shots; every device shows the same end,
// the logs are byte-identical, and gurdo-sim plays the log to the same
// picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "terminal/sim_screen.h"
#include "terminal/tmux_session.h"

namespace {

const std::string kLab = GURDO_SOURCE_DIR "/tests/online/netns_lab.sh";
const std::string kRelayPath = (std::filesystem::path(GURDO_PATH).parent_path() / "gurdo-relay").string();
constexpr int kDelaysMs[] = {10, 30, 55, 80};
constexpr int kDevices = 4;
const std::string kRoom = "ws://10.199.0.1:7681/netnsroom";

// Seat n's aim and fire keys in a four-player game, and a key of another
// seat it tries, which the relay drops.
struct SeatKeys {
  std::vector<std::string> own;
  std::string other;
};
const SeatKeys kSeatKeys[kDevices] = {{{"v", "b"}, ""}, {{"w", "x"}, "c"}, {{"m", "o"}, "q"}, {{"u", "e"}, "3"}};

class NetnsGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/gurdo-netns-XXXXXX";
    dir_ = mkdtemp(pattern);
    std::string why_not;
    if (RunCommand({"sh", kLab, "check"}, &why_not) != 0) GTEST_SKIP() << "no private networks here: " << why_not;
    name_ = "gurdo" + std::to_string(getpid());
    std::vector<std::string> up = {"sh", kLab, "up", dir_ + "/lab", name_};
    for (int delay_ms : kDelaysMs) up.push_back(std::to_string(delay_ms));
    std::string output;
    lab_up_ = true;
    ASSERT_EQ(RunCommand(up, &output), 0) << output;
  }
  void TearDown() override {
    for (auto& session : sessions_) session->Stop();
    if (lab_up_) RunCommand({"sh", kLab, "down", dir_ + "/lab", name_});
    std::filesystem::remove_all(dir_);
  }

  // A program in namespace NAME-where, in a terminal and a folder of its own
  // (`folder`), its standard error and exit status kept there.
  bool Launch(const std::string& where, const std::string& folder, const std::string& command) {
    const std::string path = dir_ + "/" + folder;
    std::filesystem::create_directory(path);
    std::ofstream script(path + "/run.sh");
    script << "cd " << path << "\n"
           << "LC_ALL=C.UTF-8 SDL_AUDIODRIVER=dummy ip netns exec " << name_ << "-" << where << " " << command
           << " 2> stderr.txt\n"
           << "echo $? > exit.code\n"
           << "exec sleep 120\n";
    script.close();
    sessions_.push_back(std::make_unique<TmuxSession>());
    std::string why_not;
    const bool started = sessions_.back()->Start("sh " + path + "/run.sh", why_not);
    EXPECT_TRUE(started) << why_not;
    return started;
  }
  // Device n (1 to 4) is session n; the relay is session 0.
  TmuxSession& Device(int n) { return *sessions_[static_cast<size_t>(n)]; }
  bool Shows(int n, const std::string& text) { return Device(n).Capture().find(text) != std::string::npos; }
  bool AllShow(const std::string& text) {
    for (int n = 1; n <= kDevices; ++n) {
      if (!Shows(n, text)) return false;
    }
    return true;
  }
  std::string File(const std::string& name) { return ReadFileText(dir_ + "/" + name); }

  std::string dir_;
  std::string name_;
  bool lab_up_ = false;
  std::vector<std::unique_ptr<TmuxSession>> sessions_;
};

TEST_F(NetnsGameTest, FourDevicesBehindDelayAndLossPlayOneContestGame) {
  ASSERT_TRUE(Launch("r", "relay", kRelayPath + " --port 7681 --code netnsroom --no-new-rooms"));
  ASSERT_TRUE(WaitUntil([&] { return File("relay/stderr.txt").find("listening") != std::string::npos; }))
      << File("relay/stderr.txt");
  // Seats are given in the order of joining: each device waits for the one
  // before it, and the first is the host.
  for (int n = 1; n <= kDevices; ++n) {
    const std::string n_text = std::to_string(n);
    ASSERT_TRUE(Launch(n_text, "device" + n_text, std::string(GURDO_PATH) + " --join " + kRoom + " --record ../log" + n_text));
    ASSERT_TRUE(WaitUntil([&] { return Shows(n, "HIGH:"); })) << Device(n).Capture() << File("device" + n_text + "/stderr.txt");
  }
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
  ASSERT_TRUE(WaitUntil([&] { return (host_screen = Device(1).Capture()).find("Try Again?(Y/N)") != std::string::npos; }));
  for (int n = 2; n <= kDevices; ++n) {
    std::string screen;
    EXPECT_TRUE(WaitUntil([&] { return (screen = Device(n).Capture()) == host_screen; }))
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
