// A device joining a relay that speaks another version of the room's
// messages: refused at join with one line naming both versions, before it
// plays anything.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "terminal/fake_relay.h"

namespace {

// Each case plays a relay whose first message is a welcome of another version, runs the program
// against it through a shell, and checks the exit status and the whole output.
TEST(RoomProtocolTest, ARelayOfAnotherVersionIsRefusedAtJoinInOneLine) {
  struct Case {
    const char* welcome;
    const char* versions;
  };
  // The number after "welcome" is the one the refusal must name, even where the fields after it
  // differ in count; 5, the program's own, is left out.
  const Case cases[] = {
      {"welcome 1 12:00:00.00", "the relay speaks room protocol 1, this program 5"},
      {"welcome 2 2 12:00:00.00", "the relay speaks room protocol 2, this program 5"},
      {"welcome 3 2 12:00:00.00 -", "the relay speaks room protocol 3, this program 5"},
      {"welcome 4 2 12:00:00.00 - none", "the relay speaks room protocol 4, this program 5"},
      {"welcome 6 2 12:00:00.00 - none", "the relay speaks room protocol 6, this program 5"},
  };
  for (const Case& c : cases) {
    FakeRelay relay({c.welcome, "tick 1", "tick 2"});
    ASSERT_NE(relay.Port(), 0);
    const std::string address = "ws://127.0.0.1:" + std::to_string(relay.Port()) + "/room1";
    // Standard error joins the pipe, since popen carries standard output alone.
    const std::string command = std::string(GURDO_PATH) + " --join " + address + " 2>&1 </dev/null";
    FILE* output = popen(command.c_str(), "r");
    ASSERT_NE(output, nullptr);
    std::string text;
    char block[256];
    // Read to the end before pclose, which closes the pipe and waits for the shell.
    for (size_t got; (got = fread(block, 1, sizeof block, output)) > 0;) text.append(block, got);
    const int status = pclose(output);
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 2) << text;
    // Equality, not a search: one more line of output fails the case.
    EXPECT_EQ(text, "gurdo: cannot join " + address + ": " + c.versions + "\n");
  }
}

}  // namespace
