// Game rooms on loopback that lose a device: a four-player game in which
// one joining device is dropped and the other three play on to the end,
// and a host dropped (on gurdo-relay, or hosting the relay itself), which
// ends the game on every other device with a word on why, their logs kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "terminal/online_devices.h"
#include "terminal/relay_process.h"
#include "terminal/tcp_proxy.h"

namespace {

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A dropped device's log is the others' up to where it was dropped: its
// lines but the last (a `wait` still growing) begin theirs.
bool LogBegins(const std::string& dropped, const std::string& whole) {
  const size_t last_line = dropped.rfind('\n', dropped.size() >= 2 ? dropped.size() - 2 : 0);
  const std::string settled = last_line == std::string::npos ? "" : dropped.substr(0, last_line + 1);
  return !settled.empty() && whole.compare(0, settled.size(), settled) == 0;
}

// Presses Esc until the device asks to quit: Esc cuts a sound short first.
bool AskToQuit(OnlineDevices& devices) {
  for (int attempt = 0; attempt < 15; ++attempt) {
    devices[0].SendKeys({"Escape"});
    if (WaitUntil([&] { return devices.Shows(0, "Really Quit?(Y/N)"); }, 2000)) return true;
  }
  return false;
}

TEST(OnlineDropTest, FourPlayersPlayOnWhenOneDeviceIsDropped) {
  OnlineDevices devices;
  std::string failure;
  const std::string port = std::to_string(FreeLoopbackPort());
  ASSERT_TRUE(devices.LaunchToMenu("--host " + port + " --code fourplayers", failure)) << failure;
  for (int n = 1; n < 4; ++n) {
    ASSERT_TRUE(devices.LaunchToMenu("--join ws://127.0.0.1:" + port + "/fourplayers", failure)) << failure;
  }
  const std::vector<int> all = {0, 1, 2, 3};
  const std::vector<int> staying = {0, 1, 3};
  // Four players: Right goes up to 4 and no further.
  for (int i = 0; i < 5; ++i) devices[0].SendKeys({"Right"});
  devices[0].SendKeys({"Enter"});
  ASSERT_TRUE(WaitUntil([&] { return devices.AllShow(all, "Gurdo for LX (Linux)"); })) << devices[3].Capture();
  // Each seat aims and fires with its own keys and tries one of another
  // seat's: seat 2 aims with q and fires with z, seat 3 with 3 and 9,
  // seat 4 with 7 and r; c is seat 1's.
  const std::vector<std::vector<std::string>> keys = {{"q", "z", "c"}, {"3", "9", "7"}, {"7", "r", "q"}};
  const auto play_round = [&](const std::vector<int>& joiners) {
    for (const int n : joiners) {
      for (const std::string& key : keys[n - 1]) devices[n].SendKeys({key});
    }
    usleep(300000);
  };
  for (int round = 0; round < 2; ++round) play_round({1, 2, 3});
  // Seat 3's device goes once both its rounds are in the game; the others
  // play on.
  ASSERT_TRUE(WaitUntil([&] {
    const std::string log = devices.Log(2);
    return Occurrences(log, "type 3\n") >= 2 && Occurrences(log, "type 9\n") >= 2;
  })) << devices.Log(2);
  devices.Drop(2);
  ASSERT_TRUE(WaitUntil([&] { return !devices.ExitCode(2).empty(); }));
  for (int round = 0; round < 2; ++round) play_round({1, 3});
  // The last round's keys are in the game before the host asks to quit.
  const std::vector<std::pair<std::string, size_t>> typed = {
      {"q", 4}, {"z", 4}, {"3", 2}, {"9", 2}, {"7", 4}, {"r", 4}, {"c", 0}};
  WaitUntil([&] {
    const std::string log = devices.Log(0);
    return std::all_of(typed.begin(), typed.end(),
                       [&](const auto& key) { return Occurrences(log, "type " + key.first + "\n") >= key.second; });
  });
  ASSERT_TRUE(AskToQuit(devices)) << devices[0].Capture();
  ASSERT_TRUE(WaitUntil([&] { return devices.AllShow(staying, "Really Quit?(Y/N)"); })) << devices[1].Capture();
  devices[0].SendKeys({"y"});
  ASSERT_TRUE(WaitUntil([&] { return devices.AllShow(staying, "Try Again?(Y/N)"); })) << devices[3].Capture();
  // The same picture on every device, once their prompts blink alike.
  std::string host_screen;
  const bool alike = WaitUntil([&] {
    host_screen = devices[0].CaptureFrame();
    return std::all_of(staying.begin(), staying.end(), [&](int n) { return devices[n].CaptureFrame() == host_screen; });
  });
  EXPECT_TRUE(alike) << host_screen << devices[1].Capture() << devices[3].Capture();
  devices[0].SendKeys({"n"});
  ASSERT_TRUE(WaitUntil([&] { return devices.AllShow(staying, "[ESC]/[CR]"); }));
  devices[0].SendKeys({"Escape"});
  for (const int n : staying) {
    ASSERT_TRUE(WaitUntil([&] { return !devices.ExitCode(n).empty(); }));
    EXPECT_EQ(devices.ExitCode(n), "1\n") << devices.Stderr(n);
  }
  const std::string log = devices.Log(0);
  for (const int n : staying) EXPECT_EQ(devices.Log(n), log) << "log " << n;
  EXPECT_TRUE(LogBegins(devices.Log(2), log)) << devices.Log(2);
  // Every seat's own keys, as often as it typed them; none of another's.
  for (const auto& [key, times] : typed) EXPECT_EQ(Occurrences(log, "type " + key + "\n"), times) << key;
  EXPECT_NE(devices.Stderr(0).find("the room's seats were held by: 1 127.0.0.1, 2 127.0.0.1, 3 127.0.0.1, 4 127.0.0.1"),
            std::string::npos)
      << devices.Stderr(0);
  std::string sim_end;
  RunCommand({"sh", "-c", "cd " + devices.Folder(1) + " && " GURDO_SIM_PATH " ../log0"}, &sim_end);
  EXPECT_NE(sim_end.find("exit 1"), std::string::npos) << sim_end;
}

TEST(OnlineDropTest, TheHostDroppedEndsTheGameOnEveryDeviceWithItsLogKept) {
  OnlineDevices devices;
  RelayProcess relay;
  const std::string relay_log = devices.Dir() + "/relay.log";
  ASSERT_TRUE(relay.Start("hostgoes", relay_log));
  const std::string url = "--join ws://127.0.0.1:" + std::to_string(relay.Port()) + "/hostgoes";
  std::string failure;
  for (int n = 0; n < 3; ++n) ASSERT_TRUE(devices.LaunchToMenu(url, failure)) << failure;
  devices[0].SendKeys({"Enter"});
  ASSERT_TRUE(WaitUntil([&] { return devices.AllShow({0, 1, 2}, "Gurdo for LX (Linux)"); })) << devices[2].Capture();
  devices.Drop(0);
  for (const int n : {1, 2}) {
    ASSERT_TRUE(WaitUntil([&] { return !devices.ExitCode(n).empty(); })) << devices[n].Capture();
    EXPECT_EQ(devices.ExitCode(n), "4\n");
    EXPECT_NE(devices.Stderr(n).find("gurdo: the game stopped: the host left"), std::string::npos) << devices.Stderr(n);
  }
  // Both played the game to the same tick, and the relay logged the same.
  const std::string log = devices.Log(1);
  EXPECT_NE(log.find("type \\r\n"), std::string::npos) << log;
  EXPECT_EQ(devices.Log(2), log);
  EXPECT_TRUE(LogBegins(devices.Log(0), log)) << devices.Log(0);
  EXPECT_EQ(relay.Stop(), 0);
  EXPECT_EQ(ReadFileText(relay_log), log);
}

// A seat's device killed mid-game and started again with the same --join
// takes its seat back: it replays the log to where the room is, its keys
// reach the game again, and its recording is the host's.
TEST(OnlineDropTest, ADeviceKilledAndStartedAgainTakesItsSeatBack) {
  OnlineDevices devices;
  std::string failure;
  const std::string port = std::to_string(FreeLoopbackPort());
  const std::string join = "--join ws://127.0.0.1:" + port + "/seatback";
  ASSERT_TRUE(devices.LaunchToMenu("--host " + port + " --code seatback", failure)) << failure;
  ASSERT_TRUE(devices.LaunchToMenu(join, failure)) << failure;
  for (int i = 0; i < 2; ++i) devices[0].SendKeys({"Right"});
  devices[0].SendKeys({"Enter"});
  ASSERT_TRUE(WaitUntil([&] { return devices.AllShow({0, 1}, "Gurdo for LX (Linux)"); })) << devices[1].Capture();
  // Seat 2 aims with u and fires with p in a two-player game, its keys
  // kept once the host's device has reported the game.
  const auto typed_until_logged = [&](int n, const std::string& key) {
    return WaitUntil([&] {
      devices[n].SendKeys({key});
      return WaitUntil([&] { return devices.Log(0).find("type " + key + "\n") != std::string::npos; }, 500);
    });
  };
  ASSERT_TRUE(typed_until_logged(1, "u")) << devices.Log(0);
  devices.Drop(1);
  ASSERT_TRUE(WaitUntil([&] { return !devices.ExitCode(1).empty(); }));
  ASSERT_TRUE(devices.Launch(join, failure, 1)) << failure;
  ASSERT_TRUE(WaitUntil([&] { return devices.Shows(2, "Gurdo for LX (Linux)"); })) << devices[2].Capture() << devices.Stderr(2);
  ASSERT_TRUE(WaitUntil([&] { return devices.Log(2).find("type u\n") != std::string::npos; })) << devices.Log(2);
  ASSERT_TRUE(typed_until_logged(2, "p")) << devices.Log(0) << devices.Stderr(2);
  ASSERT_TRUE(AskToQuit(devices)) << devices[0].Capture();
  ASSERT_TRUE(WaitUntil([&] { return devices.Shows(2, "Really Quit?(Y/N)"); })) << devices[2].Capture();
  devices[0].SendKeys({"y"});
  ASSERT_TRUE(WaitUntil([&] { return devices.AllShow({0, 2}, "Try Again?(Y/N)"); })) << devices[2].Capture();
  devices[0].SendKeys({"n"});
  ASSERT_TRUE(WaitUntil([&] { return devices.AllShow({0, 2}, "[ESC]/[CR]"); }));
  devices[0].SendKeys({"Escape"});
  for (const int n : {0, 2}) {
    ASSERT_TRUE(WaitUntil([&] { return !devices.ExitCode(n).empty(); }));
    EXPECT_EQ(devices.ExitCode(n), "1\n") << devices.Stderr(n);
  }
  EXPECT_EQ(devices.Log(2), devices.Log(0));
  EXPECT_TRUE(LogBegins(devices.Log(1), devices.Log(0))) << devices.Log(1);
  // The run over, its seat's token is forgotten.
  EXPECT_TRUE(std::filesystem::is_empty(devices.Folder(1) + "/runtime/gurdo"));
}

// A seat's connection cut (the network lost, its program running on) is
// made again by itself: the device catches up and its keys reach the game.
TEST(OnlineDropTest, ALostConnectionIsMadeAgainByItself) {
  OnlineDevices devices;
  std::string failure;
  const int port = FreeLoopbackPort();
  ASSERT_TRUE(devices.LaunchToMenu("--host " + std::to_string(port) + " --code cutwire", failure)) << failure;
  TcpProxy wire(port);
  ASSERT_TRUE(devices.LaunchToMenu("--join ws://127.0.0.1:" + std::to_string(wire.Port()) + "/cutwire", failure))
      << failure;
  for (int i = 0; i < 2; ++i) devices[0].SendKeys({"Right"});
  devices[0].SendKeys({"Enter"});
  ASSERT_TRUE(WaitUntil([&] { return devices.AllShow({0, 1}, "Gurdo for LX (Linux)"); })) << devices[1].Capture();
  const auto typed_until_logged = [&](const std::string& key) {
    return WaitUntil([&] {
      devices[1].SendKeys({key});
      return WaitUntil([&] { return devices.Log(0).find("type " + key + "\n") != std::string::npos; }, 500);
    });
  };
  ASSERT_TRUE(typed_until_logged("u")) << devices.Log(0);
  wire.Cut();
  usleep(1500000);
  ASSERT_TRUE(typed_until_logged("p")) << devices.Log(0) << devices.Stderr(1);
  EXPECT_TRUE(devices.ExitCode(1).empty()) << devices.Stderr(1);
  ASSERT_TRUE(AskToQuit(devices)) << devices[0].Capture();
  ASSERT_TRUE(WaitUntil([&] { return devices.Shows(1, "Really Quit?(Y/N)"); })) << devices[1].Capture();
  devices[0].SendKeys({"y"});
  ASSERT_TRUE(WaitUntil([&] { return devices.AllShow({0, 1}, "Try Again?(Y/N)"); })) << devices[1].Capture();
  devices[0].SendKeys({"n"});
  ASSERT_TRUE(WaitUntil([&] { return devices.AllShow({0, 1}, "[ESC]/[CR]"); }));
  devices[0].SendKeys({"Escape"});
  for (const int n : {0, 1}) {
    ASSERT_TRUE(WaitUntil([&] { return !devices.ExitCode(n).empty(); }));
    EXPECT_EQ(devices.ExitCode(n), "1\n") << devices.Stderr(n);
  }
  EXPECT_EQ(devices.Log(1), devices.Log(0));
}

// With --host the relay goes with the host's program: the others lose it.
TEST(OnlineDropTest, TheHostingDeviceDroppedTakesItsRelayAlong) {
  OnlineDevices devices;
  std::string failure;
  const std::string port = std::to_string(FreeLoopbackPort());
  ASSERT_TRUE(devices.LaunchToMenu("--host " + port + " --code relaygoes", failure)) << failure;
  ASSERT_TRUE(devices.LaunchToMenu("--join ws://127.0.0.1:" + port + "/relaygoes", failure)) << failure;
  devices[0].SendKeys({"Enter"});
  ASSERT_TRUE(WaitUntil([&] { return devices.AllShow({0, 1}, "Gurdo for LX (Linux)"); })) << devices[1].Capture();
  devices.Drop(0);
  ASSERT_TRUE(WaitUntil([&] { return !devices.ExitCode(1).empty(); })) << devices[1].Capture();
  EXPECT_EQ(devices.ExitCode(1), "4\n");
  EXPECT_NE(devices.Stderr(1).find("gurdo: the game stopped: the connection to the relay was lost"), std::string::npos)
      << devices.Stderr(1);
  EXPECT_NE(devices.Log(1).find("type \\r\n"), std::string::npos) << devices.Log(1);
  EXPECT_TRUE(LogBegins(devices.Log(0), devices.Log(1))) << devices.Log(0);
}

}  // namespace
