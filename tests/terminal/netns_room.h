// A game room on a private network for the end-to-end tests: gurdo-relay in
// a network namespace of its own and each device, the real program in a
// terminal, in one more behind a wire of its own delay and loss
// (tests/online/netns_lab.sh); gurdo-sim's screens read by sim_screen.h.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "terminal/sim_screen.h"
#include "terminal/tmux_session.h"

inline const std::string kNetnsLab = GURDO_SOURCE_DIR "/tests/online/netns_lab.sh";
inline const std::string kNetnsRelayPath = (std::filesystem::path(GURDO_PATH).parent_path() / "gurdo-relay").string();

// The laboratory with namespace NAME-r (the relay, 10.199.0.1) and NAME-1,
// NAME-2, ... (10.199.0.11, .12, ...), one for each of the wires' one-way
// delays; the test is skipped where namespaces cannot be made.
class NetnsRoomTest : public ::testing::Test {
 protected:
  explicit NetnsRoomTest(std::vector<int> delays_ms) : delays_ms_(std::move(delays_ms)) {}

  void SetUp() override {
    char pattern[] = "/tmp/gurdo-netns-XXXXXX";
    dir_ = mkdtemp(pattern);
    std::string why_not;
    if (RunCommand({"sh", kNetnsLab, "check"}, &why_not) != 0) GTEST_SKIP() << "no private networks here: " << why_not;
    name_ = "gurdo" + std::to_string(getpid());
    std::vector<std::string> up = {"sh", kNetnsLab, "up", dir_ + "/lab", name_};
    for (int delay_ms : delays_ms_) up.push_back(std::to_string(delay_ms));
    std::string output;
    lab_up_ = true;
    ASSERT_EQ(RunCommand(up, &output), 0) << output;
  }
  void TearDown() override {
    for (auto& session : sessions_) session->Stop();
    if (lab_up_) RunCommand({"sh", kNetnsLab, "down", dir_ + "/lab", name_});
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
  // gurdo-relay in namespace NAME-r, listening for one room, `code`.
  bool LaunchRelay(const std::string& code) {
    if (!Launch("r", "relay", kNetnsRelayPath + " --port 7681 --code " + code + " --no-new-rooms")) return false;
    const bool listening = WaitUntil([&] { return File("relay/stderr.txt").find("listening") != std::string::npos; });
    EXPECT_TRUE(listening) << File("relay/stderr.txt");
    return listening;
  }
  // Device n (1, 2, ...) joins the room `code` from namespace NAME-n, its
  // log in logN, and is at the menu.
  // `options`: more of the device's command line.
  bool JoinToMenu(int n, const std::string& code, const std::string& options = "") {
    const std::string n_text = std::to_string(n);
    if (!Launch(n_text, "device" + n_text,
                std::string(GURDO_PATH) + " --join ws://10.199.0.1:7681/" + code + " --record ../log" + n_text +
                    (options.empty() ? "" : " " + options))) {
      return false;
    }
    const bool menu = WaitUntil([&] { return Shows(n, "HIGH:"); });
    EXPECT_TRUE(menu) << Device(n).Capture() << File("device" + n_text + "/stderr.txt");
    return menu;
  }
  // Device n is the nth session launched after the relay.
  TmuxSession& Device(int n) { return *sessions_[static_cast<size_t>(n)]; }
  bool Shows(int n, const std::string& text) { return Device(n).Capture().find(text) != std::string::npos; }
  std::string File(const std::string& name) { return ReadFileText(dir_ + "/" + name); }

  std::vector<int> delays_ms_;
  std::string dir_;
  std::string name_;
  bool lab_up_ = false;
  std::vector<std::unique_ptr<TmuxSession>> sessions_;
};
