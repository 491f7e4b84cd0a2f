// A long wait while the program waits for a key (the menu, the calculator,
// a Y/N prompt) passes in one step, to the very output that stepping tick
// by tick gives; a program at work still goes tick by tick.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "pc/sim/sim_machine.h"
#include "pc/sim/sim_script.h"
#include "shell/shell.h"
#include "support/temp_dir.h"

namespace {

// What a run of the real program did besides its output: how often it
// looked for a key, and how the machine passed the time.
struct Effort {
  uint64_t key_reads = 0;
  uint64_t idle_points = 0;
  uint64_t idle_jumps = 0;
};

Effort effort;
bool step_every_tick = false;

void CountedProgram(Machine& machine) {
  SimMachine& sim = static_cast<SimMachine&>(machine);
  sim.jump_over_idle_waits = !step_every_tick;
  sim.on_key_read = [] { ++effort.key_reads; };
  try {
    RunProgram(machine);
  } catch (...) {
    effort.idle_points = sim.IdlePoints();
    effort.idle_jumps = sim.IdleJumps();
    throw;
  }
}

struct CountedRun {
  int status;
  std::string out;
  std::string err;
  Effort effort;
};

// Each run in a fresh directory, so that each starts from no gurdo.cfg.
CountedRun RunCounted(const std::string& script, bool stepping) {
  ScopedTempDir dir;
  effort = Effort{};
  step_every_tick = stepping;
  std::istringstream in(script);
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunSimScript(in, out, err, CountedProgram);
  return {status, out.str(), err.str(), effort};
}

TEST(IdleWait, PassesAtOnceToWhatSteppingTickByTickGives) {
  const struct {
    const char* name;
    const char* script;
  } cases[] = {
      {"menu, a held note sounding", "clock 09:30:00.00\ntype 5\nwait 100000\nscreen\nattrs\nsound\n"
                                     "type {down}{right}\nwait 3\nscreen\nsound\n"},
      {"calculator", "type \\r\nwait 50000\ntype 12\\r3+\nwait 200\nscreen\nsound\n"},
      {"quit prompt in a game",
       "type {right}\\r\nwait 100\ntype \\e\nwait 50000\ntype n\nwait 300\nscreen\nattrs\nsound\n"},
      {"game over into the next day, then a new game seeded after midnight",
       "clock 23:40:00.00\ntype {right}\\r\nwait 40000\nscreen\ntype y\nwait 500\nscreen\nsound\n"},
  };
  for (const auto& c : cases) {
    const CountedRun stepped = RunCounted(c.script, true);
    const CountedRun jumped = RunCounted(c.script, false);
    EXPECT_EQ(stepped.status, 0) << c.name << stepped.err;
    EXPECT_EQ(jumped.out, stepped.out) << c.name;
    EXPECT_EQ(stepped.effort.idle_jumps, 0u) << c.name;
    EXPECT_GT(jumped.effort.idle_jumps, 0u) << c.name;
    EXPECT_LT(jumped.effort.key_reads * 10, stepped.effort.key_reads) << c.name;
  }
}

TEST(IdleWait, ABillionTicksAtTheMenuTakeAHandfulOfSteps) {
  const CountedRun run = RunCounted("wait 1000000000\nscreen\ntype {down}\nwait 1\nscreen\n", false);
  const CountedRun short_run = RunCounted("wait 1000\nscreen\ntype {down}\nwait 1\nscreen\n", false);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_LT(run.effort.idle_points, 1000u);
  EXPECT_LT(run.effort.key_reads, 10000u);
  // The same screens, a billion ticks on.
  std::string expected = short_run.out;
  for (const auto& [from, to] : {std::pair{"screen @1000\n", "screen @1000000000\n"},
                                 std::pair{"screen @1001\n", "screen @1000000001\n"}}) {
    const size_t at = expected.find(from);
    ASSERT_NE(at, std::string::npos) << expected;
    expected.replace(at, std::string(from).size(), to);
  }
  EXPECT_EQ(run.out, expected);
}

TEST(IdleWait, AGameAtWorkGoesTickByTick) {
  // Four players, no keys, and the game not over yet: it reads the clock at
  // every turn of its loop.
  const CountedRun run = RunCounted("type {right}{right}{right}{right}\\r\nwait 500\n", false);
  EXPECT_EQ(run.effort.idle_jumps, 0u);
  EXPECT_GE(run.effort.idle_points, 500u);
}

}  // namespace
