// A device joined to a relay of the tests' own that misbehaves: its words
// reach the terminal quoted, and a flood of ticks, of keys or a tick no
// room reaches ends the device at once in one line, its memory and its
// recording bounded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "online/protocol/net_messages.h"
#include "pc/machine.h"
#include "support/temp_dir.h"
#include "terminal/fake_relay.h"
#include "terminal/pty_program.h"
#include "terminal/tmux_session.h"

namespace {

// Seat 2 of a room whose clock started at noon, in this program's protocol.
const std::string kWelcome =
    FormatRelayMessage(RelayMessage::Welcome(2, TicksForTimeOfDay({12, 0, 0, 0}), std::string(kSeatTokenChars, 'a'), {true, std::nullopt}));

std::string RoomUrl(const FakeRelay& relay) { return "ws://127.0.0.1:" + std::to_string(relay.Port()) + "/room1"; }

// gurdo with `arguments` on a terminal of its own until it ends; killed
// after the generous wait.
PtyRun RunDevice(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{GURDO_PATH};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunOnPty(command, ".", {"TERM=xterm-256color", "LC_ALL=C.UTF-8", "SDL_AUDIODRIVER=dummy"}, "", "");
}

TEST(RelayMisbehavingTest, TheRelaysWordsReachTheTerminalQuotedAndLeaveItAsItWas) {
  // A stop whose reason would set the title, clear the screen, turn on the
  // alternate screen and ring the bell; holders with escapes too.
  const std::string reason = "gone\x1b]0;owned\x07\x1b[2J\x1b[?1049h\a\x9b" "6n";
  FakeRelay relay({kWelcome, "tick 1", "holders a\x1b]2;b\x07 - - -", "tick 2", "stop 2 " + reason});
  ASSERT_NE(relay.Port(), 0);
  ScopedTempDir dir;
  TmuxSession terminal;
  std::string why_not;
  const std::string command = "printf 'before the device\\n'; LC_ALL=C.UTF-8 SDL_AUDIODRIVER=dummy " +
                              std::string(GURDO_PATH) + " --join " + RoomUrl(relay) + "; echo exit $?; sleep 60";
  ASSERT_TRUE(terminal.Start(command, why_not)) << why_not;
  ASSERT_TRUE(WaitUntil([&] { return terminal.Capture().find("exit ") != std::string::npos; })) << terminal.Capture();
  const std::string screen = terminal.Capture();
  EXPECT_NE(screen.find("gurdo: the game stopped: gone\\e]0;owned\\x07\\e[2J\\e[?1049h\\x07\\x9B6n\n"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("exit 4"), std::string::npos) << screen;
  // The terminal as it was: what came before still shown, its title its
  // own, the normal screen on.
  EXPECT_NE(screen.find("before the device"), std::string::npos) << screen;
  EXPECT_EQ(terminal.Query("#{pane_title}").find("owned"), std::string::npos);
  EXPECT_EQ(terminal.Query("#{alternate_on}"), "0");
}

// The most memory a device may take for a flood; under AddressSanitizer,
// whose shadow and quarantine hold memory of their own, more.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kPeakBoundKib = 1024 * 1024;
#else
constexpr long kPeakBoundKib = 200 * 1024;
#endif

// `tick N` with the same key `keys` times.
std::string Tick(uint64_t tick, int keys) {
  std::string line = "tick " + std::to_string(tick);
  for (int i = 0; i < keys; ++i) line += " a";
  return line;
}

TEST(RelayMisbehavingTest, AFloodEndsTheDeviceAtOnceInOneLineItsMemoryAndRecordingBounded) {
  struct Case {
    const char* what;
    FakeRelay::Stream stream;
    const char* line;
  };
  const Case cases[] = {
      {"ticks full of keys, without end",
       [](uint64_t index, std::string& line) {
         line = Tick(index + 1, 16);
         return true;
       },
       "gurdo: the relay misbehaved: more keys than a room's game has"},
      {"a tick of more keys than a room's",
       [](uint64_t index, std::string& line) {
         line = Tick(index + 1, index < 100 ? 16 : 40);
         return true;
       },
       "gurdo: the relay misbehaved: a tick of 40 keys"},
      {"the largest tick",
       [](uint64_t index, std::string& line) {
         line = index < 10 ? Tick(index + 1, 1) : "tick 18446744073709551615 a";
         return index <= 10;
       },
       "gurdo: the relay misbehaved: tick 18446744073709551615 when"},
      {"two million ticks",
       [](uint64_t index, std::string& line) {
         line = Tick(index + 1, index % 1000 == 0 ? 1 : 0);
         return index < 2000000;
       },
       "gurdo: the relay misbehaved: tick 15"},
  };
  for (const Case& c : cases) {
    FakeRelay relay({kWelcome}, c.stream);
    ASSERT_NE(relay.Port(), 0);
    ScopedTempDir dir;
    const std::string record = (dir.path() / "run.gsim").string();
    const PtyRun run = RunDevice({"--join", RoomUrl(relay), "--record", record});
    EXPECT_EQ(run.status, 4) << c.what << "\n" << run.output;
    EXPECT_NE(run.output.find(c.line), std::string::npos) << c.what << "\n" << run.output;
    // Generous bounds: unbounded, such a flood takes a device past 15 GB.
    EXPECT_LT(run.peak_kib, kPeakBoundKib) << c.what;
    // A recording that was never begun has no file.
    const uintmax_t recorded = std::filesystem::exists(record) ? std::filesystem::file_size(record) : 0;
    EXPECT_LT(recorded, 32u << 20) << c.what;
  }
}

}  // namespace
