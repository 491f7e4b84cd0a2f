// Two devices of a game room in windows on a private virtual X display:
// the host's `gurdo --window --host` and a `gurdo --window --join` device.
// Each window's title names its seat and jitter buffer, the host's who
// holds each seat; the joined window shows the room's menu as the host
// moves it; both logs are byte-identical at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "frontends/window/room_sign.h"
#include "support/qr_reader.h"
#include "terminal/online_devices.h"  // FreeLoopbackPort, LoopbackListening
#include "window/real_window.h"
#include "window/recording_checks.h"

namespace {

class OnlineWindow : public RealWindow {
 protected:
  void TearDown() override {
    if (joiner_ > 0) {
      kill(joiner_, SIGKILL);
      waitpid(joiner_, nullptr, 0);
    }
    RealWindow::TearDown();
  }

  // Starts gurdo with `arguments` in the folder `name` of its own (its own
  // settings), its standard error in name/stderr.txt.
  pid_t Spawn(const std::string& name, std::vector<std::string> arguments) {
    const std::string folder = (dir_.path() / name).string();
    std::filesystem::create_directory(folder);
    const std::string error_path = folder + "/stderr.txt";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    arguments.insert(arguments.begin(), GURDO_PATH);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  std::string Text(const std::string& path) { return ReadFileText((dir_.path() / path).string()); }

  // The shown window whose title matches `title` in whole; 0 when none.
  static Window WindowTitled(const std::regex& title, std::string& last_title) {
    std::string ids;
    if (RunCommand({"xdotool", "search", "--onlyvisible", "--name", "^Gurdo"}, &ids) != 0) return 0;
    std::istringstream lines(ids);
    for (std::string id; std::getline(lines, id);) {
      std::string name;
      if (RunCommand({"xdotool", "getwindowname", id}, &name) != 0) continue;
      if (!name.empty() && name.back() == '\n') name.pop_back();
      last_title = name;
      if (std::regex_match(name, title)) return static_cast<Window>(std::stoul(id));
    }
    return 0;
  }

  Window WaitForWindow(const std::regex& title, std::string& last_title) {
    Window found = 0;
    WaitUntil([&] { return (found = WindowTitled(title, last_title)) != 0; });
    return found;
  }

  // The exit status of a device once it has ended; -1 when it does not.
  static int ExitStatus(pid_t& pid) {
    int status = 0;
    if (!WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; })) return -1;
    pid = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // True when the window shows what gurdo-sim shows for the log so far,
  // and that screen has `text` on it.
  bool ShowsLog(Window window, const std::string& log_path, const std::string& text) {
    const std::string log = Text(log_path);
    SimEnd sim;
    std::string said;
    if (LastWait(log) < 2 || !PlayInSim(log, sim, said)) return false;
    std::string characters;
    for (int i = 0; i < kScreenBytes; i += 2) characters += static_cast<char>(sim.screen[i]);
    if (characters.find(text) == std::string::npos) return false;
    const Window shown = window_;
    window_ = window;
    const Shot shot = TakeShot();
    window_ = shown;
    return ShotShows(shot, sim.screen, 0, kWindowRows - 1, 0, kWindowColumns - 1, kGrey, true);
  }

  // The room's sign in a shot: the strip below the picture.
  static std::vector<uint32_t> SignOf(const Shot& shot, PictureRect& sign) {
    sign = PlaceSign(PlacePicture(shot.width, shot.height, true));
    std::vector<uint32_t> pixels;
    for (int y = sign.y; y < sign.y + sign.height && y < shot.height; ++y) {
      for (int x = sign.x; x < sign.x + sign.width; ++x) pixels.push_back(shot.pixels[static_cast<size_t>(y * shot.width + x)]);
    }
    return pixels;
  }

  pid_t joiner_ = 0;
};

// The room's sign below each window's picture: the host's window, taller
// by it, carries the browser's link as a QR code a phone reads and the
// room's address in words; the joined window names its seat and the
// seats' holders. The picture above is the program's, cell for cell.
TEST_F(OnlineWindow, TheSignBelowThePictureGivesTheLinkAndTheSeats) {
  const int port = FreeLoopbackPort();
  const std::string code = "signroom";
  const std::filesystem::path site = dir_.path() / "site";
  std::filesystem::create_directory(site);
  std::ofstream(site / "index.html") << "<!doctype html>";
  pid_ = Spawn("host", {"--window", "--host", std::to_string(port), "--code", code, "--site", site.string(),
                        "--record", "../host.log"});
  std::string title;
  const Window host = WaitForWindow(std::regex("Gurdo - seat 1 .*"), title);
  ASSERT_NE(host, 0u) << "no host's window; last title seen: " << title << "\n" << Text("host/stderr.txt");
  std::smatch link;
  const std::string said = Text("host/stderr.txt");
  ASSERT_TRUE(std::regex_search(said, link, std::regex("a browser joins at: (\\S+)"))) << said;
  const std::string page_link = link[1];
  window_ = host;
  // At the default scale the window is the picture and the sign below it.
  EXPECT_TRUE(WaitUntil([&] { return WindowIs(kPictureWidth * 3, ShownHeight(true) * 3); }));
  EXPECT_TRUE(WaitUntil([&] { return ShowsLog(host, "host.log", "HIGH:"); })) << Text("host.log");
  bool zbar = false;
  std::string read;
  const bool scanned = WaitUntil([&] {
    PictureRect sign{};
    const std::vector<uint32_t> pixels = SignOf(TakeShot(), sign);
    std::vector<uint8_t> grey;
    for (uint32_t argb : pixels) grey.push_back(static_cast<uint8_t>(argb >> 8));
    read = ReadQrCode(grey, sign.width, static_cast<int>(grey.size()) / std::max(1, sign.width), &zbar);
    return !zbar || read == page_link;
  });
  if (!zbar) GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
  EXPECT_TRUE(scanned) << "read: " << read << ", the link: " << page_link;
  // The joined device's sign: its seat and the room, then the seats.
  joiner_ = Spawn("joiner", {"--window", "--join", "ws://127.0.0.1:" + std::to_string(port) + "/" + code});
  const Window joiner = WaitForWindow(std::regex("Gurdo - seat 2 .*"), title);
  ASSERT_NE(joiner, 0u) << "no joined window; last title seen: " << title << "\n" << Text("joiner/stderr.txt");
  window_ = joiner;
  const std::vector<std::string> words = {"Seat 2 of the room at ws://127.0.0.1:" + std::to_string(port) + "/" + code,
                                          "Seats: 1 127.0.0.1, 2 127.0.0.1, 3 free, 4 free"};
  std::vector<uint32_t> shown;
  std::vector<uint32_t> expected;
  EXPECT_TRUE(WaitUntil([&] {
    PictureRect sign{};
    shown = SignOf(TakeShot(), sign);
    expected = PaintRoomSign(sign.width, sign.height, words, QrCode{}, kGrey);
    return !shown.empty() && shown == expected;
  })) << "the joined window's sign does not read: " << words[0] << " / " << words[1];
  window_ = host;
  Keys({"Escape"});
  EXPECT_EQ(ExitStatus(pid_), 1) << Text("host/stderr.txt");
  EXPECT_EQ(ExitStatus(joiner_), 1) << Text("joiner/stderr.txt");
}

TEST_F(OnlineWindow, TheTitlesNameSeatBufferAndHoldersAndTheJoinedWindowFollowsTheHost) {
  const int port = FreeLoopbackPort();
  const std::string code = "windowroom";
  pid_ = Spawn("host", {"--window", "--host", std::to_string(port), "--code", code, "--record", "../host.log"});
  std::string title;
  const Window host = WaitForWindow(std::regex("Gurdo - seat 1 - buffer [0-9]+ ticks?( - seats .*)?"), title);
  ASSERT_NE(host, 0u) << "no host's window; last title seen: " << title << "\n" << Text("host/stderr.txt");
  ASSERT_TRUE(WaitUntil([&] { return LoopbackListening(port); })) << Text("host/stderr.txt");
  joiner_ = Spawn("joiner", {"--window", "--join", "ws://127.0.0.1:" + std::to_string(port) + "/" + code,
                             "--record", "../joiner.log"});
  // The joined device's title names its seat and buffer, and no holders.
  const Window joiner = WaitForWindow(std::regex("Gurdo - seat 2 - buffer [0-9]+ ticks?"), title);
  ASSERT_NE(joiner, 0u) << "no joined window; last title seen: " << title << "\n" << Text("joiner/stderr.txt");
  // The host's title follows the room: both seats held, the others free.
  const std::regex both_held("Gurdo - seat 1 - buffer [0-9]+ ticks? - seats 1 127\\.0\\.0\\.1\\S*, "
                             "2 127\\.0\\.0\\.1\\S*, 3 free, 4 free");
  EXPECT_NE(WaitForWindow(both_held, title), 0u) << "last title seen: " << title;
  // The joined window shows the room's menu, as its log replays it.
  EXPECT_TRUE(WaitUntil([&] { return ShowsLog(joiner, "joiner.log", "HIGH:"); })) << Text("joiner.log");
  // The host moves the menu; the joined window follows.
  window_ = host;
  Keys({"Right", "Right"}, 100);
  ASSERT_TRUE(WaitUntil([&] {
    const std::string log = Text("joiner.log");
    const size_t first = log.find("type {right}\n");
    return first != std::string::npos && log.find("type {right}\n", first + 1) != std::string::npos;
  })) << Text("joiner.log");
  EXPECT_TRUE(WaitUntil([&] { return ShowsLog(joiner, "joiner.log", "HIGH:"); })) << Text("joiner.log");
  // Esc at the menu ends the program, on every device of the room.
  Keys({"Escape"});
  EXPECT_EQ(ExitStatus(pid_), 1) << Text("host/stderr.txt");
  EXPECT_EQ(ExitStatus(joiner_), 1) << Text("joiner/stderr.txt");
  const std::string host_log = Text("host.log");
  EXPECT_NE(host_log.find("type {right}\n"), std::string::npos) << host_log;
  EXPECT_EQ(Text("joiner.log"), host_log);
  EXPECT_NE(Text("joiner/stderr.txt").find("gurdo: the jitter buffer was "), std::string::npos);
}

}  // namespace
