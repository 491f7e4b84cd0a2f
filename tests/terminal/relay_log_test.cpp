// gurdo-relay's log of a room is the devices' own: a game on two devices
// through the relay, ended by the program, leaves three byte-identical logs.
#include <gtest/gtest.h>

#include <string>

#include "terminal/online_devices.h"
#include "terminal/relay_process.h"

namespace {

TEST(RelayLogTest, TheRelaysLogEndsWhereTheProgramEnded) {
  OnlineDevices devices;
  RelayProcess relay;
  const std::string relay_log = devices.Dir() + "/relay.log";
  ASSERT_TRUE(relay.Start("relaylogroom", relay_log));
  const std::string url = "--join ws://127.0.0.1:" + std::to_string(relay.Port()) + "/relaylogroom";
  std::string failure;
  for (int n = 0; n < 2; ++n) ASSERT_TRUE(devices.LaunchToMenu(url, failure)) << failure;
  // The host moves in the menu and leaves the program.
  devices[0].SendKeys({"Right"});
  devices[0].SendKeys({"Escape"});
  for (const int n : {0, 1}) {
    ASSERT_TRUE(WaitUntil([&] { return !devices.ExitCode(n).empty(); })) << devices[n].Capture();
    EXPECT_EQ(devices.ExitCode(n), "1\n") << devices.Stderr(n);
  }
  const std::string log = devices.Log(0);
  EXPECT_NE(log.find("type \\e\n"), std::string::npos) << log;
  EXPECT_EQ(devices.Log(1), log);
  // The relay keeps the room's clock going a while after the program's
  // end; its log stops at the end all the same.
  usleep(500000);
  EXPECT_EQ(relay.Stop(), 0);
  EXPECT_EQ(ReadFileText(relay_log), log);
}

}  // namespace
