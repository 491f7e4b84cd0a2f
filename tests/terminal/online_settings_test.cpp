// A game room whose devices' own gurdo.cfg files differ from the host's (in
// the choice of players, or only in the high score): every device plays the
// host's game to its end and the Try Again question, each joined device's
// own file is left as it was (its bytes and its time stamp), and the
// relay's log names the host's settings, so that gurdo-sim replays it to
// the host's screen in a folder with another gurdo.cfg.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "terminal/online_devices.h"
#include "terminal/relay_process.h"
#include "terminal/sim_screen.h"

namespace {

// A device's own settings file, and when it was last written.
struct OwnFile {
  std::string bytes;
  std::filesystem::file_time_type written;
};

// The file written into the device's folder before it starts, dated an
// hour back, so that any write shows in its time stamp.
OwnFile PlaceOwnFile(const std::string& folder, const std::string& bytes) {
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/gurdo.cfg";
  WriteFileBytes(path, bytes);
  const auto written = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  std::filesystem::last_write_time(path, written);
  return {bytes, std::filesystem::last_write_time(path)};
}

TEST(OnlineSettingsTest, JoinedDevicesPlayTheHostsSettingsAndLeaveTheirOwnFiles) {
  OnlineDevices devices;
  RelayProcess relay;
  const std::string relay_log = devices.Dir() + "/relay.log";
  ASSERT_TRUE(relay.Start("hostsettings", relay_log));
  const std::string join = "--join ws://127.0.0.1:" + std::to_string(relay.Port()) + "/hostsettings";
  // The host: two players chosen, no high score yet. One joiner chose one
  // player, contest play and has a high score; the other chose as the host
  // did and differs only in its high score.
  const std::string host_record = RecordBytes(2, 0, 0, 0);
  PlaceOwnFile(devices.Folder(0), host_record);
  const OwnFile own[] = {
      PlaceOwnFile(devices.Folder(1), RecordBytes(1, 1, 0, 4321)),
      PlaceOwnFile(devices.Folder(2), RecordBytes(2, 0, 0, 1860)),
  };
  std::string failure;
  for (int n = 0; n < 3; ++n) ASSERT_TRUE(devices.LaunchToMenu(join, failure)) << failure;
  // Every device shows the host's menu: its high score, not its own.
  for (const int n : {1, 2}) {
    EXPECT_FALSE(devices.Shows(n, "4321") || devices.Shows(n, "1860")) << devices[n].Capture();
  }
  devices[0].SendKeys({"Enter"});
  const std::vector<int> all = {0, 1, 2};
  ASSERT_TRUE(WaitUntil([&] { return devices.AllShow(all, "Gurdo for LX (Linux)"); })) << devices[1].Capture();
  // Seat 2 aims and fires in the host's two-player game.
  for (int round = 0; round < 3; ++round) {
    for (const char* key : {"u", "p"}) devices[1].SendKeys({key});
    usleep(300000);
  }
  bool asked = false;
  for (int attempt = 0; attempt < 15 && !asked; ++attempt) {
    devices[0].SendKeys({"Escape"});
    asked = WaitUntil([&] { return devices.Shows(0, "Really Quit?(Y/N)"); }, 2000);
  }
  ASSERT_TRUE(asked) << devices[0].Capture();
  ASSERT_TRUE(WaitUntil([&] { return devices.AllShow(all, "Really Quit?(Y/N)"); })) << devices[2].Capture();
  devices[0].SendKeys({"y"});
  ASSERT_TRUE(WaitUntil([&] { return devices.AllShow(all, "Try Again?(Y/N)"); })) << devices[2].Capture();
  // The question blinks in each device's own time: the host's picture is
  // taken while it shows, the others' when they show the same.
  std::string host_screen;
  ASSERT_TRUE(WaitUntil(
      [&] { return (host_screen = devices[0].CaptureFrame()).find("Try Again?(Y/N)") != std::string::npos; }));
  for (const int n : {1, 2}) {
    std::string screen;
    EXPECT_TRUE(WaitUntil([&] { return (screen = devices[n].CaptureFrame()) == host_screen; }))
        << "device " << n << "\n" << screen << host_screen;
  }
  devices[0].SendKeys({"n"});
  ASSERT_TRUE(WaitUntil([&] { return devices.AllShow(all, "[ESC]/[CR]"); }));
  devices[0].SendKeys({"Escape"});
  for (const int n : all) {
    ASSERT_TRUE(WaitUntil([&] { return !devices.ExitCode(n).empty(); })) << devices[n].Capture();
    EXPECT_EQ(devices.ExitCode(n), "1\n") << devices.Stderr(n);
    EXPECT_EQ(devices.Stderr(n).find("differs"), std::string::npos) << devices.Stderr(n);
  }
  // The joined devices' files as they were, to the byte and the time.
  for (const int n : {1, 2}) {
    const std::string path = devices.Folder(n) + "/gurdo.cfg";
    EXPECT_EQ(ReadFileBytes(path), own[n - 1].bytes) << n;
    EXPECT_EQ(std::filesystem::last_write_time(path), own[n - 1].written) << n;
  }
  // One log for all, the relay's too, naming the host's settings.
  const std::string log = devices.Log(0);
  EXPECT_NE(log.find("\nsettings 0200000000000000\n"), std::string::npos) << log;
  for (const int n : {1, 2}) EXPECT_EQ(devices.Log(n), log) << "log " << n;
  EXPECT_EQ(relay.Stop(), 0);
  EXPECT_EQ(ReadFileText(relay_log), log);
  // gurdo-sim, in the folder of a device with other settings, plays the
  // relay's log to the host's picture at the question, and to the end.
  std::ofstream(devices.Dir() + "/question.script") << log.substr(0, log.rfind("type n\n")) << "screen\n";
  std::string sim_output;
  RunCommand({"sh", "-c", "cd " + devices.Folder(1) + " && " GURDO_SIM_PATH " ../question.script"}, &sim_output);
  EXPECT_TRUE(PictureHolds(Lines(host_screen), LastSimScreen(sim_output))) << sim_output << host_screen;
  std::string sim_end;
  RunCommand({"sh", "-c", "cd " + devices.Folder(1) + " && " GURDO_SIM_PATH " ../relay.log"}, &sim_end);
  EXPECT_NE(sim_end.find("exit 1"), std::string::npos) << sim_end;
  EXPECT_EQ(ReadFileBytes(devices.Folder(1) + "/gurdo.cfg"), own[0].bytes);
}

}  // namespace
