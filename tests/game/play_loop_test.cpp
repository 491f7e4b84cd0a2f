// The play loop on the simulated clock: one seat's step case by case, row
// steps and their timing, handicap phases, hits and the shared buzz,
// elimination and the game end, the quit and Try Again prompts, odd rounds,
// and the stage clear.
#include <string>
#include <vector>

#include "console/screen.h"
#include "game/game.h"
#include "game/random.h"
#include "game/state.h"
#include "game_fixture.h"
#include "settings/settings.h"

namespace {

constexpr std::string_view kQuit = "Really Quit?(Y/N)";
constexpr std::string_view kTryAgain = " Try Again?(Y/N)";

class PlayLoopTest : public GameFixture {
 protected:
  // The ticks at which a seat's ToCome went down: the steps that let an
  // invader in.
  std::vector<uint64_t> entries[kSeatCount + 1];
  int16_t last_to_come[kSeatCount + 1] = {};

  void NoteEntries() {
    for (int16_t s = 1; s <= Game.PlayerCount; ++s) {
      if (Seats[s].ToCome < last_to_come[s]) entries[s].push_back(sim.ElapsedTicks());
      last_to_come[s] = Seats[s].ToCome;
    }
  }

  // The ticks at which the speaker was set to a divisor.
  std::vector<uint64_t> ToneTicks(uint16_t divisor, uint64_t from = 0) const {
    std::vector<uint64_t> ticks;
    for (const TickedSpeakerEvent& call : sim.SpeakerCalls()) {
      if (call.kind == SpeakerEvent::kTone && call.divisor == divisor && call.tick >= from) {
        ticks.push_back(call.tick);
      }
    }
    return ticks;
  }

  // Steps k..n after the last reset, k from 1, every `delay_ticks`.
  static std::vector<uint64_t> Steps(uint64_t from, int first, int last, int every,
                                     uint64_t delay_ticks) {
    std::vector<uint64_t> ticks;
    for (int k = first; k <= last; k += every) ticks.push_back(from + delay_ticks * static_cast<uint64_t>(k));
    return ticks;
  }

  void StartWithEntriesNoted() {
    StartUpToPlay();
    for (int16_t s = 1; s <= Game.PlayerCount; ++s) last_to_come[s] = Seats[s].ToCome;
  }
};

}  // namespace

TEST_F(PlayLoopTest, RowsStepEveryStageDelayAndHandicapSeatsEveryOtherStep) {
  ChooseGame(2);
  Seats[2].Handicap = true;
  StartWithEntriesNoted();
  const uint64_t t0 = reset_tick;
  OnEachIdle([this] { NoteEntries(); }, t0 + 6 * 22 + 5);  // before the first hit
  EXPECT_FALSE(RunPlayLoop().has_value());
  EXPECT_EQ(entries[1], Steps(t0, 1, 6, 1, 22));
  EXPECT_EQ(entries[2], Steps(t0, 1, 5, 2, 22));
  // One step tone per step, sounding from the next tick.
  EXPECT_EQ(ToneTicks(16384, t0), Steps(t0 + 1, 1, 6, 1, 22));
  // Six invaders have come in from cell 6 and moved on with every step;
  // the marked seat's three have moved only at its own steps.
  for (int cell = 1; cell <= 6; ++cell) EXPECT_NE(Seats[1].Row[cell], ' ') << cell;
  EXPECT_EQ(RowOf(2).substr(0, 3), "   ");
  for (int cell = 4; cell <= 6; ++cell) EXPECT_NE(Seats[2].Row[cell], ' ') << cell;
  EXPECT_EQ(Seats[1].InRow, 6);
  EXPECT_EQ(Seats[1].ToCome, 10);
  EXPECT_EQ(Seats[2].InRow, 3);
}

// One seat at one step of the rows, case by case. '?' in the row after is
// the digit of the generator's next draw.
TEST_F(PlayLoopTest, StepOfOneSeatByCase) {
  struct Case {
    const char* name;
    bool active, handicap, slow_phase;  // slow_phase before the step
    int16_t entry_cell;
    std::string_view row;  // cells 1..6
    int16_t to_come, in_row;
    bool ufo_pending;
    std::string_view row_after;
    int16_t to_come_after, in_row_after;
    bool ufo_after, hit_after;
  };
  const Case cases[] = {
      // name                         act    hcap   slow   entry row       come in ufo    after     come in ufo    hit
      {"digit enters",                true,  false, true,  6, " 12 3 ", 5,  3, false, "12 3 ?", 4,  4, false, false},
      {"odd round, entry cell 5",     true,  false, true,  5, " 4 2  ", 5,  2, false, "4 2 ? ", 4,  3, false, false},
      {"UFO enters",                  true,  false, true,  6, "  7   ", 5,  1, true,  " 7   n", 4,  2, false, false},
      {"none to come, UFO waits",     true,  false, true,  6, " 1   u", 0,  1, true,  "1   u ", 0,  1, true,  false},
      {"exit taken: hit, no move",    true,  false, true,  6, "8 1   ", 5,  2, true,  "8 1   ", 5,  2, true,  true},
      {"attacker at the exit hits",   true,  false, true,  6, "u 1   ", 5,  1, false, "u 1   ", 5,  1, false, true},
      {"handicap, its step",          true,  true,  true,  6, " 12 3 ", 5,  3, false, "12 3 ?", 4,  4, false, false},
      {"handicap, its rest",          true,  true,  false, 6, "8 1   ", 5,  2, false, "8 1   ", 5,  2, false, false},
      {"eliminated, counted in",      false, false, true,  6, "      ", 5,  2, false, "      ", 4,  3, false, false},
      {"eliminated, UFO used up",     false, false, true,  6, "      ", 5,  2, true,  "      ", 4,  3, false, false},
      {"eliminated, none to come",    false, false, true,  6, "      ", 0,  7, true,  "      ", 0,  7, true,  false},
  };
  for (const Case& c : cases) {
    Restart();
    ChooseGame(1);
    SeatState& seat = Seats[1];
    seat.Active = c.active;
    seat.Handicap = c.handicap;
    seat.SlowPhase = c.slow_phase;
    seat.EntryCell = c.entry_cell;
    SetRow(1, c.row);
    seat.ToCome = c.to_come;
    seat.InRow = c.in_row;
    seat.UfoPending = c.ufo_pending;
    SeedRandom(TimeOfDay{12, 0, 0, 0});
    const RandomState before = Random;
    const char digit = static_cast<char>('0' + RandomDigit());
    Random = before;

    StepRows();

    std::string row_after(c.row_after);
    const size_t drawn = row_after.find('?');
    if (drawn != std::string::npos) row_after[drawn] = digit;
    EXPECT_EQ(RowOf(1), row_after) << c.name;
    // Only a digit that enters draws from the generator.
    EXPECT_EQ(Random.State != before.State, drawn != std::string::npos) << c.name;
    EXPECT_EQ(seat.ToCome, c.to_come_after) << c.name;
    EXPECT_EQ(seat.InRow, c.in_row_after) << c.name;
    EXPECT_EQ(seat.UfoPending, c.ufo_after) << c.name;
    EXPECT_EQ(seat.Hit, c.hit_after) << c.name;
    EXPECT_EQ(seat.SlowPhase, !c.slow_phase) << c.name;
  }
}

TEST_F(PlayLoopTest, OccupiedExitCellHitsTheSeatAtTheStepAndGivesItAFreshRow) {
  ChooseGame(1);
  StartWithEntriesNoted();
  const uint64_t t0 = reset_tick;
  const uint64_t hit_tick = t0 + 7 * 22;
  const PanelReader reader(sim);
  std::string during_buzz;
  uint64_t first_hit_seen = 0;
  OnEachIdle(
      [&] {
        NoteEntries();
        if (Seats[1].Hit && first_hit_seen == 0) {
          first_hit_seen = sim.ElapsedTicks();
          during_buzz = reader.Text(sim, 1);
          EXPECT_EQ(Seats[1].Lives, 2);
        }
      },
      hit_tick + 21 + 22 + 1);
  RunPlayLoop();
  EXPECT_EQ(first_hit_seen, hit_tick);
  EXPECT_EQ(during_buzz, "       0");  // the score, right-aligned in 8
  EXPECT_EQ(ToneTicks(1522), std::vector<uint64_t>{hit_tick + 1});
  // After the buzz: a fresh row, aim "0", the six invaders back to come,
  // and a full StageDelay before the next step.
  EXPECT_EQ(Seats[1].Lives, 2);
  EXPECT_EQ(Seats[1].Aim, 1);
  EXPECT_EQ(Seats[1].ToCome, 15);
  EXPECT_EQ(Seats[1].InRow, 1);
  EXPECT_EQ(entries[1].back(), hit_tick + 21 + 22);
  EXPECT_EQ(RowOf(1).substr(0, 5), "     ");
  EXPECT_EQ(reader.Text(sim, 1).substr(0, 7), "0=     ");
}

TEST_F(PlayLoopTest, HandicapSeatIsHitOnlyAtAStepWhereItsRowWouldMove) {
  ChooseGame(1);
  Seats[1].Handicap = true;
  StartUpToPlay();
  const uint64_t t0 = reset_tick;
  uint64_t first_hit_seen = 0;
  bool exit_filled_before_step_12 = false;
  OnEachIdle(
      [&] {
        if (sim.ElapsedTicks() == t0 + 12 * 22 - 1) exit_filled_before_step_12 = Seats[1].Row[1] != ' ';
        if (Seats[1].Hit && first_hit_seen == 0) first_hit_seen = sim.ElapsedTicks();
      },
      t0 + 14 * 22);
  RunPlayLoop();
  EXPECT_TRUE(exit_filled_before_step_12);
  EXPECT_EQ(first_hit_seen, t0 + 13 * 22);
}

TEST_F(PlayLoopTest, SeatsHitByOneStepShareOneBuzzAndTheLowerSeatIsResetFirst) {
  ChooseGame(2);
  StartUpToPlay();
  const uint64_t hit_tick = reset_tick + 7 * 22;
  const PanelReader reader(sim);
  bool seen_buzz = false;
  OnEachIdle(
      [&] {
        if (seen_buzz || !sim.GateOpen() || sim.Divisor() != 1522) return;
        seen_buzz = true;
        EXPECT_FALSE(Seats[1].Hit);
        EXPECT_EQ(RowOf(1), "      ");
        EXPECT_EQ(Seats[1].Lives, 2);
        EXPECT_TRUE(Seats[2].Hit);
        EXPECT_EQ(Seats[2].Lives, 2);
        EXPECT_EQ(reader.Text(sim, 1), "       0");
        EXPECT_EQ(reader.Text(sim, 2), "       0");
      },
      hit_tick + 30);
  RunPlayLoop();
  EXPECT_TRUE(seen_buzz);
  EXPECT_EQ(ToneTicks(1522), std::vector<uint64_t>{hit_tick + 1});
  EXPECT_FALSE(Seats[2].Hit);
  EXPECT_EQ(Seats[2].Lives, 2);
}

TEST_F(PlayLoopTest, EliminationEndsTheGameAtTheThresholdForOneToFourPlayers) {
  struct Case {
    const char* name;
    std::vector<int16_t> lives;  // per seat at the start
    int hit_rounds;              // steps that hit, until the game ends
    std::vector<bool> active_at_end;
    int16_t shots = 30;  // seat 1's; with 1, seat 1 fires its last shot
  };
  const Case cases[] = {
      {"one player, last life", {2}, 2, {false}},
      {"one player, out of shots with three lives", {3}, 1, {false}, 1},
      {"two players, first elimination", {1, 3}, 1, {false, true}},
      {"three players, second elimination", {1, 2, 3}, 2, {false, false, true}},
      {"four players, the last two out together", {1, 2, 3, 3}, 3, {false, false, false, false}},
      {"four players, three out at once", {1, 1, 1, 2}, 1, {false, false, false, true}},
  };
  for (const Case& c : cases) {
    Restart();
    ChooseGame(static_cast<int16_t>(c.lives.size()));
    SeedRandom(GetTime());
    StartGame();
    NextStage();
    for (int16_t s = 1; s <= Game.PlayerCount; ++s) {
      ResetSeat(s);
      Seats[s].Lives = c.lives[static_cast<size_t>(s - 1)];
    }
    Seats[1].Shots = c.shots;
    // The last shot, at the one invader in: invaders are left either way.
    if (c.shots == 1) sim.TypeBytesAt(sim.ElapsedTicks() + 30, "O");
    bool answered = false;
    OnEachIdle(
        [&] {
          if (answered || !PromptShown(kTryAgain)) return;
          answered = true;
          sim.TypeBytes("n");
        },
        5000);
    const std::optional<bool> again = RunPlayLoop();
    ASSERT_TRUE(again.has_value()) << c.name;
    EXPECT_FALSE(*again) << c.name;
    EXPECT_TRUE(Game.GameOver) << c.name;
    // Buzzes, up to the end tune, which begins with its high tone.
    int buzzes = 0;
    for (const TickedSpeakerEvent& call : sim.SpeakerCalls()) {
      if (call.kind != SpeakerEvent::kTone) continue;
      if (call.divisor == 530) break;
      buzzes += call.divisor == 1522;
    }
    EXPECT_EQ(buzzes, c.hit_rounds) << c.name;
    int16_t active = 0;
    for (int16_t s = 1; s <= Game.PlayerCount; ++s) {
      EXPECT_EQ(Seats[s].Active, c.active_at_end[static_cast<size_t>(s - 1)]) << c.name << " seat " << s;
      active = static_cast<int16_t>(active + Seats[s].Active);
    }
    EXPECT_EQ(Game.SeatsActive, active) << c.name;
    EXPECT_EQ(TextOn(sim, 12, 16, 16), std::string(16, ' ')) << c.name;  // prompt erased
  }
}

TEST_F(PlayLoopTest, QuitPromptAnsweredNoResumesWithOneLateStep) {
  for (const char* answer : {"n", "N", "\x1B"}) {
    Restart();
    ChooseGame(1);
    StartUpToPlay();
    const uint64_t t0 = reset_tick;
    Seats[1].Score = 70;
    sim.TypeBytesAt(t0 + 5, "\x1B");
    sim.TypeBytesAt(t0 + 20, "x q");  // not an answer
    sim.TypeBytesAt(t0 + 60, answer);
    std::vector<uint64_t> steps;
    int16_t to_come = Seats[1].ToCome;
    bool prompt_while_open = false;
    uint8_t prompt_attr = 0;
    sim.on_idle = [&] {
      if (Seats[1].ToCome < to_come) steps.push_back(sim.ElapsedTicks());
      to_come = Seats[1].ToCome;
      if (sim.ElapsedTicks() == t0 + 40) {
        prompt_while_open = PromptShown(sim, kQuit);
        prompt_attr = sim.ReadScreen(CellOffset(12, 16) + 1);
      }
      if (sim.ElapsedTicks() >= t0 + 110) throw ProgramStopped{};
      sim.AdvanceOneTick();
    };
    try {
      PlayLoop();
    } catch (const ProgramStopped&) {
    }
    EXPECT_TRUE(prompt_while_open) << answer;
    EXPECT_EQ(prompt_attr, 0x87) << answer;  // blinking
    EXPECT_EQ(TextOn(sim, 12, 16, 17), std::string(17, ' ')) << answer;
    // Pause 3 ticks, prompt until t0 + 60, resume 3 ticks: the step that was
    // due long ago comes once, then the steps keep their pace.
    EXPECT_EQ(steps, Steps(t0 + 63, 0, 2, 1, 22)) << answer;
    EXPECT_EQ(Seats[1].Score, 70) << answer;
    EXPECT_EQ(Seats[1].Shots, 30) << answer;
    EXPECT_EQ(Seats[1].Lives, 3) << answer;
    EXPECT_EQ(Seats[1].Aim, 1) << answer;  // the "q" was no aim key at the prompt
    std::string tones;
    for (const TickedSpeakerEvent& call : sim.SpeakerCalls()) {
      if (call.kind == SpeakerEvent::kTone && (call.divisor == 2048 || call.divisor == 1024) &&
          call.tick > t0) {
        tones += std::to_string(call.divisor) + " ";
      }
    }
    EXPECT_EQ(tones, "2048 1024 1024 2048 ") << answer;  // pause rises, resume falls
  }
}

TEST_F(PlayLoopTest, QuitPromptAnsweredYesShowsTheResultsThenTryAgain) {
  WriteFileBytes("gurdo.cfg", std::string(8, '\0'));
  for (const char* again : {"y", "N"}) {
    sim.on_idle = nullptr;  // the last round's watcher is gone
    ChooseGame(2);
    StartUpToPlay();
    Seats[1].Score = 300;
    Seats[2].Score = 120;
    Game.HighScore = 100;
    const uint64_t t0 = reset_tick;
    sim.TypeBytesAt(t0 + 5, "\x1B");
    sim.TypeBytesAt(t0 + 10, "Y");
    const PanelReader reader(sim);
    bool answered = false;
    std::string lines[3];
    OnEachIdle(
        [&] {
          if (answered || !PromptShown(kTryAgain)) return;
          answered = true;
          lines[1] = reader.Text(sim, 1);
          lines[2] = reader.Text(sim, 2);
          sim.TypeBytes(again);
        },
        t0 + 200);
    const std::optional<bool> result = RunPlayLoop();
    ASSERT_TRUE(result.has_value()) << again;
    EXPECT_EQ(*result, again[0] == 'y') << again;
    EXPECT_EQ(lines[1], "1\x01   300") << again;
    EXPECT_EQ(lines[2], "2\x01   120") << again;
    EXPECT_EQ(Game.HighScore, 300) << again;
    EXPECT_EQ(static_cast<uint8_t>(ReadFileBytes("gurdo.cfg")[3]), 300 & 0xFF) << again;
  }
}

TEST_F(PlayLoopTest, OddRoundsKeepCellSixEmptyAndStepWithTheHigherTone) {
  ChooseGame(2);
  SeedRandom(GetTime());
  StartGame();
  Game.Stage = 9;
  NextStage();
  ResetAllSeats();
  ASSERT_EQ(Game.Round, 1);
  const uint64_t t0 = reset_tick;
  bool cell_six_used = false;
  bool entry_cell_used = false;
  OnEachIdle(
      [&] {
        for (int16_t s = 1; s <= 2; ++s) {
          cell_six_used |= Seats[s].Row[6] != ' ';
          entry_cell_used |= Seats[s].Row[5] != ' ';
        }
      },
      t0 + 600);  // a few hits and resets
  RunPlayLoop();
  EXPECT_FALSE(cell_six_used);
  EXPECT_TRUE(entry_cell_used);
  EXPECT_FALSE(ToneTicks(12288, t0).empty());
  EXPECT_TRUE(ToneTicks(16384, t0).empty());
  EXPECT_LT(Seats[1].Lives, 3);  // the rows did reach the exit
}

TEST_F(PlayLoopTest, OneSeatClearingItsStageEndsItForEverybody) {
  for (const int16_t players : {int16_t{1}, int16_t{2}}) {
    Restart();
    ChooseGame(players);
    StartUpToPlay();
    const uint64_t t0 = reset_tick;
    // Seat 1: its last invader, a "5" in cell 2, behind an attacker.
    Seats[1].ToCome = 0;
    Seats[1].InRow = 1;
    SetRow(1, "u5    ");
    Seats[1].Aim = 6;
    if (players == 2) {
      Seats[2].ToCome = 9;
      Seats[2].InRow = 1;
      Seats[2].Lives = 2;
      Seats[2].Shots = 11;
      SetRow(2, "  3   ");
    }
    sim.TypeBytesAt(t0 + 3, players == 1 ? "k" : "d");  // fire
    const PanelReader reader(sim);
    char first_position = 0;
    uint64_t clear_seen = 0;
    uint64_t next_stage_step = 0;
    OnEachIdle(
        [&] {
          if (clear_seen == 0 && Game.Stage == 1 && Seats[1].InRow == 0) {
            clear_seen = sim.ElapsedTicks();
            first_position = reader.SymbolAt(sim, 1, 1);
          }
          if (next_stage_step == 0 && Game.Stage == 2 && Seats[1].ToCome == 15) {
            next_stage_step = sim.ElapsedTicks();
          }
        },
        t0 + 125);
    RunPlayLoop();
    EXPECT_EQ(clear_seen, t0 + 3) << players;
    EXPECT_EQ(first_position, players == 1 ? '5' : '\x01') << players;  // the smiley
    EXPECT_EQ(Seats[1].Score, 20) << players;
    EXPECT_EQ(Game.Stage, 2) << players;
    EXPECT_EQ(Game.StageDelay, 20) << players;
    // The stage clear tune of 35 ticks and the interlude of 60, then a full
    // StageDelay of the new stage.
    EXPECT_EQ(next_stage_step, t0 + 3 + 35 + 60 + 20) << players;
    for (int16_t s = 1; s <= players; ++s) {
      EXPECT_EQ(Seats[s].Lives, 3) << players << " seat " << s;
      EXPECT_EQ(Seats[s].Shots, 30) << players << " seat " << s;
      EXPECT_EQ(Seats[s].ToCome + Seats[s].InRow, 16) << players << " seat " << s;
    }
  }
}

TEST_F(PlayLoopTest, AGameEndingInThePassOfAStageClearEndsWithoutTheClear) {
  ChooseGame(2);
  StartUpToPlay();
  const uint64_t t0 = reset_tick;
  // One key: seat 1 shoots its last invader, and seat 2, out of shots with
  // invaders left, is eliminated by the same key.
  Seats[1].ToCome = 0;
  Seats[1].InRow = 1;
  SetRow(1, "5     ");
  Seats[1].Aim = 6;
  Seats[2].Shots = 0;
  sim.TypeBytesAt(t0 + 3, "d");
  const PanelReader reader(sim);
  std::string line;
  OnEachIdle(
      [&] {
        if (!line.empty() || !PromptShown(kTryAgain)) return;
        line = reader.Text(sim, 1);
        sim.TypeBytes("n");
      },
      t0 + 300);
  ASSERT_TRUE(RunPlayLoop().has_value());
  EXPECT_EQ(line, "1\x01    10");
  EXPECT_EQ(Game.Stage, 1);  // no interlude, no refill
  EXPECT_EQ(Seats[1].Shots, 29);
  EXPECT_EQ(Seats[1].ToCome, 0);
  // The end tune comes right after the buzz, without the stage clear tune.
  EXPECT_EQ(ToneTicks(1522, t0).size(), 1u + 3u);  // one buzz, three in the end tune
  EXPECT_EQ(ToneTicks(530, t0).front(), t0 + 3 + 21 + 1);
}

TEST_F(PlayLoopTest, AskYesNoIgnoresKeysTypedBeforeItAndAllButItsAnswers) {
  struct Case {
    const char* typed_later;
    bool answer;
  };
  const Case cases[] = {{"?Y", true}, {"zy", true}, {"\r N", false}, {"1n", false}, {"\x1B", false}};
  for (const Case& c : cases) {
    Restart();
    SetAttrKind(AttrKind::kNormal);
    sim.TypeBytes("y");  // before the prompt: flushed
    sim.TypeBytesAt(5, c.typed_later);
    bool shown_blinking = false;
    OnEachIdle(
        [&] {
          if (sim.ElapsedTicks() == 4) {
            shown_blinking = PromptShown(kTryAgain) && AttrAt(12, 16) == 0x87 && AttrAt(27, 16) == 0x87;
          }
        },
        50);
    EXPECT_EQ(AskYesNo(kTryAgain), c.answer) << c.typed_later;
    EXPECT_TRUE(shown_blinking) << c.typed_later;
    EXPECT_EQ(TextAt(12, 16, 16), std::string(16, ' ')) << c.typed_later;
    EXPECT_EQ(AttrAt(12, 16), 0x07) << c.typed_later;
    EXPECT_EQ(Screen.TextAttr, 0x07) << c.typed_later;
    EXPECT_EQ(CharAt(11, 16), 0) << c.typed_later;
    EXPECT_EQ(CharAt(28, 16), 0) << c.typed_later;
  }
}
