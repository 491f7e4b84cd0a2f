// A game room on loopback: the real program hosting it in one terminal and
// three more joining it in theirs, a two-player game played to its end
// with the two seats beyond it watching.
// Every device shows the same picture, the seats' keys reach the game and
// keys of other seats do not, the logs are byte-identical, and gurdo-sim
// plays the log back to the same end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

#include "support/qr_reader.h"
#include "terminal/online_devices.h"
#include "terminal/tmux_session.h"

namespace {

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class OnlineGameTest : public ::testing::Test {
 protected:
  static constexpr int kDevices = 4;

  void SetUp() override {
    char pattern[] = "/tmp/gurdo-online-XXXXXX";
    dir_ = mkdtemp(pattern);
    port_ = FreeLoopbackPort();
  }
  void TearDown() override {
    for (auto& device : devices_) device->Stop();
    std::filesystem::remove_all(dir_);
  }

  // Device n (0 the host) in a folder of its own, its log and exit status
  // beside the others'.
  bool Launch(int n, const std::string& arguments) {
    const std::string folder = dir_ + "/device" + std::to_string(n);
    std::filesystem::create_directory(folder);
    std::ofstream script(folder + "/run.sh");
    script << "cd " << folder << "\n"
           << "LC_ALL=C.UTF-8 SDL_AUDIODRIVER=dummy " << GURDO_PATH << " " << arguments << " --record ../log"
           << n << " 2> stderr.txt\n"
           << "echo $? > exit.code\n"
           << "exec sleep 60\n";
    script.close();
    devices_.push_back(std::make_unique<TmuxSession>());
    return devices_.back()->Start("sh " + folder + "/run.sh", skip_reason_);
  }

  bool Shows(int n, const std::string& text) { return devices_[n]->Capture().find(text) != std::string::npos; }
  bool AllShow(const std::string& text) {
    for (int n = 0; n < kDevices; ++n) {
      if (!Shows(n, text)) return false;
    }
    return true;
  }
  std::string File(const std::string& name) { return ReadFileText(dir_ + "/" + name); }

  std::string dir_;
  int port_ = 0;
  std::string skip_reason_;
  std::vector<std::unique_ptr<TmuxSession>> devices_;
};

TEST_F(OnlineGameTest, FourDevicesPlayOneExactGame) {
  const std::string code = "loopbackroom";
  ASSERT_TRUE(Launch(0, "--host " + std::to_string(port_) + " --code " + code)) << skip_reason_;
  ASSERT_TRUE(WaitUntil([&] { return Shows(0, "HIGH:"); })) << devices_[0]->Capture();
  for (int n = 1; n < kDevices; ++n) {
    ASSERT_TRUE(Launch(n, "--join ws://127.0.0.1:" + std::to_string(port_) + "/" + code)) << skip_reason_;
    ASSERT_TRUE(WaitUntil([&] { return Shows(n, "HIGH:"); })) << devices_[n]->Capture();
  }
  // The host chooses two players and starts; the others' menu keys count
  // for nothing.
  devices_[1]->SendKeys({"Left"});
  for (int i = 0; i < 2; ++i) devices_[0]->SendKeys({"Right"});
  devices_[0]->SendKeys({"Enter"});
  ASSERT_TRUE(WaitUntil([&] { return AllShow("Gurdo for LX (Linux)"); })) << devices_[2]->Capture();
  // Seat 2 aims and fires with its own keys and tries seat 1's; seats 3
  // and 4 have no place in a two-player game.
  const std::vector<std::vector<std::string>> seat_keys = {{"u", "p", "q"}, {"c", "u"}, {"b", "p"}};
  for (int round = 0; round < 3; ++round) {
    for (int n = 1; n < kDevices; ++n) {
      for (const std::string& key : seat_keys[n - 1]) devices_[n]->SendKeys({key});
    }
    usleep(300000);
  }
  // Seat 2's keys of the last round are in the host's game before it asks
  // to quit.
  WaitUntil([&] { return Occurrences(File("log0"), "type u\n") >= 3 && Occurrences(File("log0"), "type p\n") >= 3; });
  // Esc asks to quit, but only cuts a sound short while one plays: it is
  // pressed again until the host asks.
  bool asked = false;
  for (int attempt = 0; attempt < 15 && !asked; ++attempt) {
    devices_[0]->SendKeys({"Escape"});
    asked = WaitUntil([&] { return Shows(0, "Really Quit?(Y/N)"); }, 2000);
  }
  ASSERT_TRUE(asked) << devices_[0]->Capture();
  // The questions blink in each device's own time: each device is waited
  // for on its own, not all at one moment.
  for (int n = 0; n < kDevices; ++n) {
    ASSERT_TRUE(WaitUntil([&] { return Shows(n, "Really Quit?(Y/N)"); })) << devices_[n]->Capture() << ReadFileText(dir_ + "/log0");
  }
  devices_[0]->SendKeys({"y"});
  for (int n = 0; n < kDevices; ++n) {
    ASSERT_TRUE(WaitUntil([&] { return Shows(n, "Try Again?(Y/N)"); })) << devices_[n]->Capture();
  }
  // Waiting at the question, every device shows the same picture. The
  // question blinks, each device in its own time: the pictures are taken
  // while it shows.
  std::string host_screen;
  ASSERT_TRUE(WaitUntil([&] { return (host_screen = devices_[0]->CaptureFrame()).find("Try Again?(Y/N)") != std::string::npos; }));
  for (int n = 1; n < kDevices; ++n) {
    std::string screen;
    EXPECT_TRUE(WaitUntil([&] { return (screen = devices_[n]->CaptureFrame()) == host_screen; }))
        << "device " << n << "\n" << screen << host_screen;
  }
  devices_[0]->SendKeys({"n"});
  ASSERT_TRUE(WaitUntil([&] { return AllShow("[ESC]/[CR]"); }));
  devices_[0]->SendKeys({"Escape"});
  for (int n = 0; n < kDevices; ++n) {
    ASSERT_TRUE(WaitUntil([&] { return !File("device" + std::to_string(n) + "/exit.code").empty(); }));
    EXPECT_EQ(File("device" + std::to_string(n) + "/exit.code"), "1\n") << File("device" + std::to_string(n) + "/stderr.txt");
  }
  const std::string log = File("log0");
  for (int n = 1; n < kDevices; ++n) EXPECT_EQ(File("log" + std::to_string(n)), log) << "log " << n;
  // The seats' own keys are in the game, the other seats' keys are not.
  for (const char* kept : {"type u\n", "type p\n"}) EXPECT_NE(log.find(kept), std::string::npos) << kept;
  for (const char* dropped : {"type q\n", "type c\n", "type b\n"}) {
    EXPECT_EQ(log.find(dropped), std::string::npos) << dropped;
  }
  // Seats 3 and 4 typed the same keys as seat 2, which count for seat 2 only.
  EXPECT_EQ(Occurrences(log, "type u\n"), 3u);
  EXPECT_NE(File("device0/stderr.txt").find("the room's seats were held by: 1 127.0.0.1, 2 127.0.0.1, 3 127.0.0.1, 4 127.0.0.1"),
            std::string::npos)
      << File("device0/stderr.txt");
  // Every device tells its player how big its jitter buffer was.
  for (int n = 0; n < kDevices; ++n) {
    const std::string stderr_text = File("device" + std::to_string(n) + "/stderr.txt");
    EXPECT_NE(stderr_text.find("gurdo: the jitter buffer was "), std::string::npos) << stderr_text;
  }
  // gurdo-sim plays the log to the same question, and to the same end.
  const std::string until_question = log.substr(0, log.rfind("type n\n"));
  std::ofstream(dir_ + "/question.script") << until_question << "screen\n";
  std::string sim_screen;
  RunCommand({"sh", "-c", "cd " + dir_ + "/device0 && " GURDO_SIM_PATH " ../question.script"}, &sim_screen);
  EXPECT_NE(sim_screen.find("Try Again?(Y/N)"), std::string::npos) << sim_screen;
  std::string sim_end;
  RunCommand({"sh", "-c", "cd " + dir_ + "/device1 && " GURDO_SIM_PATH " ../log0"}, &sim_end);
  EXPECT_NE(sim_end.find("exit 1"), std::string::npos) << sim_end;
}

// The QR code in a terminal's text, read as a phone reads it: each cell two
// modules high, its half blocks lit (light) and its blanks dark, four
// pixels a module.
std::string ReadQrFromCells(const std::string& capture, bool* available) {
  constexpr int kPixels = 4;
  std::vector<std::u32string> rows;
  std::istringstream text(TmuxSession::FrameOf(capture).empty() ? "" : capture);
  int width = 0;
  for (std::string line; std::getline(text, line);) {
    std::u32string row;
    for (size_t i = 0; i < line.size();) {
      const bool block = line.compare(i, 3, "\u2588") == 0;
      const bool top = line.compare(i, 3, "\u2580") == 0;
      const bool bottom = line.compare(i, 3, "\u2584") == 0;
      row += block ? U'B' : top ? U'T' : bottom ? U'L' : U' ';
      const unsigned char lead = static_cast<unsigned char>(line[i]);
      i += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    }
    width = std::max(width, static_cast<int>(row.size()));
    rows.push_back(row);
  }
  const int image_width = width * kPixels;
  const int image_height = static_cast<int>(rows.size()) * 2 * kPixels;
  std::vector<uint8_t> grey(static_cast<size_t>(image_width * image_height), 0);
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t x = 0; x < rows[y].size(); ++x) {
      const char32_t cell = rows[y][x];
      for (int half = 0; half < 2; ++half) {
        const bool lit = cell == U'B' || (half == 0 ? cell == U'T' : cell == U'L');
        if (!lit) continue;
        for (int dy = 0; dy < kPixels; ++dy) {
          for (int dx = 0; dx < kPixels; ++dx) {
            const size_t at = (y * 2 * kPixels + static_cast<size_t>(half * kPixels + dy)) * static_cast<size_t>(image_width) +
                              x * kPixels + static_cast<size_t>(dx);
            grey[at] = 255;
          }
        }
      }
    }
  }
  return ReadQrCode(grey, image_width, image_height, available);
}

// The host's terminal shows the room's sign around the program's frame while
// the room plays: the browser's link in words and, where the columns beside
// the frame hold it, as a QR code a phone reads; who holds each seat. A
// joined terminal names its seat and the room. An 80x25 terminal has the
// words and no code.
TEST_F(OnlineGameTest, TheTerminalsShowTheRoomsLinkItsCodeAndTheSeats) {
  const std::string code = "signroom";
  std::filesystem::create_directory(dir_ + "/site");
  std::ofstream(dir_ + "/site/index.html") << "<!doctype html>";
  ASSERT_TRUE(Launch(0, "--host " + std::to_string(port_) + " --code " + code + " --site " + dir_ + "/site"))
      << skip_reason_;
  ASSERT_TRUE(WaitUntil([&] { return Shows(0, "HIGH:"); })) << devices_[0]->Capture();
  std::smatch link;
  const std::string said = File("device0/stderr.txt");
  ASSERT_TRUE(std::regex_search(said, link, std::regex("a browser joins at: (\\S+)"))) << said;
  const std::string page_link = link[1];
  // The link names one of the machine's addresses, not its name, which
  // friends' devices often cannot resolve.
  EXPECT_TRUE(std::regex_match(page_link, std::regex("http://([0-9.]+|\\[[0-9a-f:]+\\]):[0-9]+/\\?join=ws://.*")))
      << page_link;
  EXPECT_TRUE(WaitUntil([&] { return Shows(0, "Page: " + page_link); })) << devices_[0]->Capture();
  // The seats come with the relay's welcome, which may follow the link.
  EXPECT_TRUE(WaitUntil([&] { return Shows(0, "Seats: 1 127.0.0.1, 2 free, 3 free, 4 free"); })) << devices_[0]->Capture();
  // 80 columns leave 19 beside the frame: no room for the code.
  EXPECT_EQ(devices_[0]->Capture().find("\u2584"), std::string::npos) << devices_[0]->Capture();
  ASSERT_TRUE(Launch(1, "--join ws://127.0.0.1:" + std::to_string(port_) + "/" + code)) << skip_reason_;
  EXPECT_TRUE(WaitUntil([&] { return Shows(1, "Seat 2 of the room at ws://127.0.0.1:" + std::to_string(port_) + "/" + code); }))
      << devices_[1]->Capture();
  EXPECT_TRUE(WaitUntil([&] { return Shows(0, "Seats: 1 127.0.0.1, 2 127.0.0.1, 3 free, 4 free"); }))
      << devices_[0]->Capture();
  EXPECT_TRUE(WaitUntil([&] { return Shows(1, "Seats: 1 127.0.0.1, 2 127.0.0.1, 3 free, 4 free"); })) << devices_[1]->Capture();
  // The room plays a two-player game; the host's terminal grows.
  for (int i = 0; i < 2; ++i) devices_[0]->SendKeys({"Right"});
  devices_[0]->SendKeys({"Enter"});
  ASSERT_TRUE(WaitUntil([&] { return Shows(0, "Gurdo for LX (Linux)") && Shows(1, "Gurdo for LX (Linux)"); }))
      << devices_[0]->Capture();
  devices_[0]->Resize(130, 40);
  bool zbar = false;
  std::string read;
  const bool scanned = WaitUntil([&] {
    read = ReadQrFromCells(devices_[0]->Capture(), &zbar);
    return !zbar || read == page_link;
  });
  EXPECT_TRUE(WaitUntil([&] { return Shows(0, "Page: " + page_link); })) << devices_[0]->Capture();
  EXPECT_TRUE(WaitUntil([&] { return Shows(0, "Seats: 1 127.0.0.1, 2 127.0.0.1, 3 free, 4 free"); })) << devices_[0]->Capture();
  // The program's window is whole beside the sign, once drawn anew at the
  // terminal's new size.
  EXPECT_TRUE(WaitUntil([&] { return devices_[0]->CaptureFrame().find("Gurdo for LX (Linux)") != std::string::npos; }))
      << devices_[0]->Capture();
  if (!zbar) GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
  EXPECT_TRUE(scanned) << "read: " << read << ", the link: " << page_link << "\n" << devices_[0]->Capture();
}

}  // namespace
