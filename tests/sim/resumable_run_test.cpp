// Recorded games on a run whose state is saved at every idle point: put back
// at any moment of a game and run on, the program gives the same screens,
// speaker calls, standard output and settings file as straight through, and
// the settings file written mid-game is not written again.
#include "pc/sim/resumable_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pc/speaker/speaker_event.h"
#include "shell/program_records.h"
#include "shell/shell.h"
#include "support/file_bytes.h"
#include "support/run_sim.h"
#include "support/script_driver.h"
#include "support/temp_dir.h"

namespace {

const std::filesystem::path kRecordings = std::filesystem::path(GURDO_SOURCE_DIR) / "tests/sim/rollback";

// How many idle points each saved moment is run on and compared, and how
// often (in saved moments) a run goes on to the end of the recording.
constexpr size_t kWindowIdlePoints = 30;
constexpr size_t kToTheEndEvery = 97;

// One idle point of the run straight through.
struct Moment {
  std::vector<uint8_t> screen;
  uint64_t tick;
  size_t speaker_calls;
  size_t stdout_bytes;
  ScriptDriver::Position at;
  std::optional<RunState> state;  // none while the settings file is open
};

// The menu's keys' line, in row 16 of the menu alone.
bool MenuShown(const std::vector<uint8_t>& screen) {
  const std::string row16(screen.begin() + 15 * 160, screen.begin() + 16 * 160);
  return row16.find("[\x07" "E\x07S\x07" "C\x07]") != std::string::npos;
}

// What a run leaves: all it played and wrote, and the settings file.
struct Ending {
  std::vector<uint8_t> screen;
  std::vector<std::string> speaker_calls;
  std::string stdout_text;
  std::optional<int> exit_code;
  std::string settings_file;
};

std::vector<std::string> CallLines(const SimMachine& sim, size_t from = 0) {
  std::vector<std::string> lines;
  const auto& calls = sim.SpeakerCalls();
  for (size_t i = from; i < calls.size(); ++i) lines.push_back(SpeakerEventLine(calls[i].tick, calls[i]));
  return lines;
}

Ending EndingOf(ResumableRun& run) {
  const SimMachine& sim = run.machine();
  return {std::vector<uint8_t>(sim.ScreenMemory(), sim.ScreenMemory() + kScreenBytes), CallLines(sim),
          sim.stdout_text, run.ExitCode(), ReadFileBytes("gurdo.cfg")};
}

void ExpectSameEnding(const Ending& expected, const Ending& actual, const std::string& where) {
  EXPECT_TRUE(expected.screen == actual.screen) << where;
  EXPECT_EQ(expected.speaker_calls, actual.speaker_calls) << where;
  EXPECT_EQ(expected.stdout_text, actual.stdout_text) << where;
  EXPECT_EQ(expected.exit_code, actual.exit_code) << where;
  EXPECT_EQ(expected.settings_file, actual.settings_file) << where;
}

// The settings file's change time: a write moves it on.
timespec ChangeTime() {
  struct stat status {};
  EXPECT_EQ(stat("gurdo.cfg", &status), 0);
  return status.st_ctim;
}
bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

class ResumableRunTest : public ::testing::Test {
 protected:
  // Runs the recording straight through, saving every moment it can; keeps
  // the last raw dump's screen and the calls the last sound dump lists, as
  // gurdo-sim prints them.
  void RunStraight(const std::string& script) {
    ScriptDriver driver(script);
    driver.on_dump = [&](SimCommand::Kind kind) {
      if (kind == SimCommand::kRaw) {
        dumped_screen.assign(kScreenBytes, 0);
        for (int row = 0; row < kWindowRows; ++row) {
          for (int byte = 0; byte < kWindowColumns * 2; ++byte) {
            const int offset = row * kScreenColumns * 2 + byte;
            dumped_screen[static_cast<size_t>(offset)] = run.machine().ScreenMemory()[offset];
          }
        }
      }
      if (kind == SimCommand::kSound) dumped_calls = CallLines(run.machine());
    };
    run.machine().SetStartTicks(driver.start_ticks);
    bool running = run.RunToIdle();
    while (running) {
      const SimMachine& sim = run.machine();
      Moment moment{std::vector<uint8_t>(sim.ScreenMemory(), sim.ScreenMemory() + kScreenBytes),
                    sim.ElapsedTicks(), sim.SpeakerCalls().size(), sim.stdout_text.size(), driver.at,
                    std::nullopt};
      if (run.CanSave()) moment.state = run.SaveState();
      moments.push_back(std::move(moment));
      if (!driver.AtIdle(run.machine())) break;
      running = run.RunToIdle();
    }
    straight = EndingOf(run);
    driver_script = script;
  }

  // Puts moment i back and runs on over at most `idle_points` idle points,
  // each compared with the straight run's; true when it ran to the end.
  bool RunOnFrom(size_t i, size_t idle_points, const std::string& name) {
    ScriptDriver driver(driver_script);
    run.RestoreState(*moments[i].state);
    driver.at = moments[i].at;
    const size_t calls_before = moments[i].speaker_calls;
    for (size_t j = i + 1; j < i + 1 + idle_points; ++j) {
      if (!driver.AtIdle(run.machine()) || !run.RunToIdle()) return true;
      if (j >= moments.size()) {
        ADD_FAILURE() << name << ": from moment " << i << " the run goes on past the straight run's end";
        return true;
      }
      const SimMachine& sim = run.machine();
      const Moment& expected = moments[j];
      const bool same_screen = std::equal(expected.screen.begin(), expected.screen.end(), sim.ScreenMemory());
      if (!same_screen || sim.ElapsedTicks() != expected.tick ||
          sim.SpeakerCalls().size() != expected.speaker_calls || sim.stdout_text.size() != expected.stdout_bytes) {
        ADD_FAILURE() << name << ": put back at moment " << i << " (tick " << moments[i].tick
                      << "), moment " << j << " differs (tick " << sim.ElapsedTicks() << ", expected "
                      << expected.tick << ")";
        return true;
      }
    }
    const std::vector<std::string> calls = CallLines(run.machine(), calls_before);
    const std::vector<std::string> expected_calls(straight.speaker_calls.begin() + static_cast<long>(calls_before),
                                                  straight.speaker_calls.begin() + static_cast<long>(calls_before + calls.size()));
    EXPECT_EQ(calls, expected_calls) << name << " from moment " << i;
    return false;
  }

  void CheckRecording(const std::string& name) {
    const std::string script = ReadFileBytes((kRecordings / (name + ".script")).string());
    // gurdo-sim's own run of the recording, in a folder of its own.
    SimRun sim_run;
    {
      ScopedTempDir sim_dir;
      sim_run = RunScript(script);
    }
    ASSERT_EQ(sim_run.status, 0) << sim_run.err;

    RunStraight(script);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(straight.exit_code.has_value()) << name << ": the recording ends the program";

    // The run on its own stack is the run gurdo-sim makes.
    std::vector<uint8_t> sim_screen(kScreenBytes);
    ASSERT_TRUE(ScreenFromRawDump(sim_run.out, sim_screen.data()));
    EXPECT_TRUE(sim_screen == dumped_screen) << name;
    const size_t sound = sim_run.out.rfind("sound @");
    ASSERT_NE(sound, std::string::npos);
    std::istringstream sound_lines(sim_run.out.substr(sound));
    std::string line;
    std::getline(sound_lines, line);
    std::vector<std::string> sim_calls;
    for (size_t i = 0; i < dumped_calls.size() && std::getline(sound_lines, line); ++i) sim_calls.push_back(line);
    EXPECT_EQ(sim_calls, dumped_calls) << name;
    EXPECT_NE(sim_run.out.find("exit " + std::to_string(*straight.exit_code)), std::string::npos) << name;

    // The recording is what the table needs: a high score stored mid-game,
    // and every moment saved but the menu's, which holds the file open.
    EXPECT_NE(straight.settings_file.substr(3, 4), std::string(4, '\0')) << name << ": no high score stored";
    size_t saved = 0;
    for (const Moment& moment : moments) {
      EXPECT_EQ(moment.state.has_value(), !MenuShown(moment.screen)) << name << " @" << moment.tick;
      saved += moment.state.has_value();
    }
    EXPECT_GT(saved, 1000u) << name;
    EXPECT_LT(saved, moments.size()) << name;

    // Every saved moment put back and run on; now and then on to the end,
    // where nothing is written to the settings file a second time.
    const timespec written = ChangeTime();
    size_t counted = 0;
    bool held_a_write = false;
    for (size_t i = 0; i + 1 < moments.size() && !HasFailure(); ++i) {
      if (!moments[i].state) continue;
      if (++counted % kToTheEndEvery != 0) {
        RunOnFrom(i, kWindowIdlePoints, name);
        continue;
      }
      const uint64_t held_before = run.machine().FileWritesHeldCount();
      const bool ended = RunOnFrom(i, moments.size(), name);
      EXPECT_TRUE(ended) << name << " from moment " << i;
      ExpectSameEnding(straight, EndingOf(run), name + " from moment " + std::to_string(i));
      EXPECT_TRUE(SameTime(written, ChangeTime())) << name << ": the settings file was written again";
      held_a_write |= run.machine().FileWritesHeldCount() > held_before;
    }
    EXPECT_TRUE(held_a_write) << name << ": no run on from before the high score held its write";
  }

  ScopedTempDir dir;  // a first start: no gurdo.cfg
  ResumableRun run{RunProgram, TheProgramMemory()};
  std::vector<Moment> moments;
  Ending straight;
  std::string driver_script;
  std::vector<uint8_t> dumped_screen;
  std::vector<std::string> dumped_calls;
};

TEST_F(ResumableRunTest, TwoPlayersRecordingRunsOnFromEveryMomentAsStraightThrough) {
  CheckRecording("two_players");
}

TEST_F(ResumableRunTest, FourPlayersRecordingRunsOnFromEveryMomentAsStraightThrough) {
  CheckRecording("four_players");
}

// A state belongs to the run's past: one of a later moment than the run has
// come back to, whose sound is no longer there, is refused; and nothing is
// saved while the menu holds the settings file open.
TEST_F(ResumableRunTest, RefusesAFutureStateAndASaveInTheMenu) {
  RunStraight(ReadFileBytes((kRecordings / "two_players.script").string()));
  size_t first = 0;
  while (!moments[first].state) ++first;
  size_t later = moments.size() - 1;
  while (!moments[later].state || moments[later].speaker_calls == moments[first].speaker_calls) --later;
  run.RestoreState(*moments[first].state);
  EXPECT_THROW(run.RestoreState(*moments[later].state), std::logic_error);

  ResumableRun menu_run(RunProgram, TheProgramMemory());
  ASSERT_TRUE(menu_run.RunToIdle());
  EXPECT_FALSE(menu_run.CanSave());
  EXPECT_THROW(menu_run.SaveState(), std::logic_error);
}

}  // namespace
