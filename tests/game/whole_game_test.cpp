// Whole games, run to their end: a player at the machine reads every panel
// off the screen, turns the aim and fires, for one to four players in
// contest and team mode, with and without handicap marks. At every idle
// moment the screen is checked against the seats' records and the records
// against the rules that hold throughout a game.
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "console/number_field.h"
#include "game/game.h"
#include "game/state.h"
#include "game_fixture.h"

namespace {

constexpr std::string_view kTryAgain = " Try Again?(Y/N)";
constexpr uint64_t kTickLimit = 400000;

struct GameSetup {
  const char* name;
  int16_t players;
  bool contest;
  std::string_view handicap;  // "H" marks, one character per seat
  bool sound;
  uint64_t key_every_ticks;  // how fast the player presses keys
  int skill_percent;         // how often the press is the right one
  TimeOfDay start;
};

// What happened in a game, for the rules each game must have met.
struct Happened {
  int play_texts_checked = 0;
  int hits = 0;
  int ufos_shot = 0;
  int attackers_seen = 0;
  int out_of_shots = 0;
  int16_t last_stage = 0;
  int16_t last_round = 0;
};

class WholeGameTest : public GameFixture {
 protected:
  // The first 8 characters of a final line, as the panel can show them.
  static std::string FinalLine(int16_t s) {
    const SeatState& seat = Seats[s];
    std::string line(1, RankMark(s));
    line += seat.Active ? '\x01' : ' ';
    line += RightAligned(seat.Score, 6);
    return line.substr(0, 8);
  }

  static bool IsPlayText(const std::string& text) {
    return AimSymbols.find(text[0]) != std::string_view::npos &&
           LifeSymbols.find(text[1]) != std::string_view::npos;
  }

  // The rules the records keep at every moment the program waits.
  void CheckRecords(const char* name) {
    int16_t active = 0;
    for (int16_t s = 1; s <= Game.PlayerCount; ++s) {
      const SeatState& seat = Seats[s];
      active = static_cast<int16_t>(active + seat.Active);
      ASSERT_GE(seat.ToCome, 0) << name;
      ASSERT_LE(seat.ToCome + seat.InRow, 16) << name;
      ASSERT_GE(seat.Shots, 0) << name;
      ASSERT_LE(seat.Shots, 30) << name;
      if (Game.Round % 2 == 1) {
        ASSERT_EQ(seat.Row[6], ' ') << name;
      }
      if (!seat.Active) {
        ASSERT_EQ(RowOf(s), "      ") << name;
        continue;
      }
      if (!seat.Hit) {
        ASSERT_GE(seat.Lives, 1) << name;
        ASSERT_LE(seat.Lives, 3) << name;
      }
      int16_t invaders = 0;
      for (int cell = 1; cell <= kRowCells; ++cell) {
        const char c = seat.Row[cell];
        invaders = static_cast<int16_t>(invaders + (c != ' ' && c != 'u'));
      }
      ASSERT_EQ(seat.InRow, invaders) << name << " seat " << s << " row \"" << RowOf(s) << "\"";
    }
    ASSERT_EQ(Game.SeatsActive, active) << name;
  }

  // Plays one game to its end; returns what happened.
  Happened Play(const GameSetup& setup) {
    Restart();
    sim.SetStartTicks(TicksForTimeOfDay(setup.start));
    ChooseGame(setup.players, setup.contest, setup.sound);
    for (int16_t s = 1; s <= setup.players; ++s) {
      Seats[s].Handicap = setup.handicap[static_cast<size_t>(s - 1)] == 'H';
    }
    StartUpToPlay();
    const PanelReader reader(sim);
    std::minstd_rand player(static_cast<unsigned>(setup.players * 131 + setup.skill_percent));
    Happened happened;
    int16_t next_seat = 1;
    uint64_t last_key_tick = 0;
    bool answered = false;
    std::vector<std::string> final_lines(static_cast<size_t>(setup.players) + 1);
    int32_t score_before[kSeatCount + 1] = {};
    int16_t lives_before[kSeatCount + 1] = {};

    auto look_and_play = [&] {
      CheckRecords(setup.name);
      if (HasFatalFailure()) return;
      if (!answered && PromptShown(kTryAgain)) {
        answered = true;
        for (int16_t s = 1; s <= setup.players; ++s) final_lines[static_cast<size_t>(s)] = reader.Text(sim, s);
        sim.TypeBytes("n");
      }
      happened.last_stage = Game.Stage;
      happened.last_round = Game.Round;
      std::string texts[kSeatCount + 1];
      for (int16_t s = 1; s <= setup.players; ++s) {
        const SeatState& seat = Seats[s];
        texts[s] = reader.Text(sim, s);
        if (seat.Score - score_before[s] >= 300) ++happened.ufos_shot;
        // Running out of shots takes every life, and the hit one more.
        if (seat.Lives < lives_before[s]) ++(seat.Lives < 0 ? happened.out_of_shots : happened.hits);
        score_before[s] = seat.Score;
        lives_before[s] = seat.Lives;
        if (!seat.Active || seat.Hit || !IsPlayText(texts[s])) continue;
        // What the panel shows is what the seat holds.
        std::string expected(1, SymbolAt(AimSymbols, seat.Aim));
        expected += SymbolAt(LifeSymbols, seat.Lives);
        expected += RowOf(s);
        ASSERT_EQ(texts[s], expected) << setup.name << " seat " << s << " @" << sim.ElapsedTicks();
        ++happened.play_texts_checked;
        if (texts[s].find('u') != std::string::npos) ++happened.attackers_seen;
      }

      // The player: one key every few ticks, for the next seat in turn,
      // decided only from what that seat's panel shows.
      if (!answered && sim.ElapsedTicks() >= last_key_tick + setup.key_every_ticks) {
        for (int tries = 0; tries < setup.players; ++tries) {
          const int16_t s = next_seat;
          next_seat = static_cast<int16_t>(s % setup.players + 1);
          const std::string& text = texts[s];
          if (!IsPlayText(text)) continue;
          const size_t target = text.find_first_of("0123456789n", 2);
          if (target == std::string::npos) continue;
          const std::string_view aim_keys = AimKeys[setup.players][s];
          const std::string_view fire_keys = FireKeys[setup.players][s];
          char key;
          if (static_cast<int>(player() % 100) < setup.skill_percent) {
            const std::string_view keys = text[0] == text[target] ? fire_keys : aim_keys;
            key = keys[player() % keys.size()];
          } else {
            key = player() % 2 == 0 ? fire_keys[0] : aim_keys[0];
          }
          if (key >= 'A' && key <= 'Z' && player() % 2 == 0) key = static_cast<char>(key - 'A' + 'a');
          sim.TypeBytes(std::string(1, key));
          last_key_tick = sim.ElapsedTicks();
          break;
        }
      }
    };
    sim.on_idle = [&] {
      look_and_play();
      if (HasFatalFailure() || sim.ElapsedTicks() >= kTickLimit) throw ProgramStopped{};
      sim.AdvanceOneTick();
    };

    const std::optional<bool> again = RunPlayLoop();
    EXPECT_TRUE(again.has_value()) << setup.name << ": no end by tick " << kTickLimit;
    if (!again.has_value()) return happened;
    EXPECT_FALSE(*again) << setup.name;
    EXPECT_TRUE(Game.GameOver) << setup.name;
    EXPECT_LE(Game.SeatsActive, Game.EndThreshold) << setup.name;
    int32_t best_unmarked = 0;
    for (int16_t s = 1; s <= setup.players; ++s) {
      EXPECT_EQ(final_lines[static_cast<size_t>(s)], FinalLine(s)) << setup.name << " seat " << s;
      if (!Seats[s].Handicap && Seats[s].Score > best_unmarked) best_unmarked = Seats[s].Score;
    }
    EXPECT_EQ(Game.HighScore, best_unmarked) << setup.name;
    EXPECT_GT(happened.play_texts_checked, 100) << setup.name;
    return happened;
  }
};

}  // namespace

TEST_F(WholeGameTest, GamesForOneToFourPlayersRunToTheirEnd) {
  const GameSetup setups[] = {
      // name                           players contest handicap sound every skill start
      {"one player",                    1, false, "-",    true,  2, 92, {12, 0, 0, 0}},
      {"one player, handicap",          1, false, "H",    false, 3, 85, {8, 15, 30, 50}},
      {"one player, wasteful",          1, false, "-",    true,  1, 55, {19, 5, 0, 0}},
      {"two players, contest",          2, true,  "--",   true,  2, 90, {23, 59, 50, 0}},
      {"two players, team, handicap",   2, false, "-H",   false, 2, 88, {6, 1, 2, 3}},
      {"two players, wasteful",         2, true,  "--",   true,  1, 60, {7, 7, 7, 7}},
      {"three players, contest",        3, true,  "---",  true,  1, 90, {14, 30, 0, 0}},
      {"three players, team",           3, false, "H--",  true,  1, 85, {17, 45, 10, 20}},
      {"four players, contest",         4, true,  "----", true,  1, 93, {10, 10, 10, 10}},
      {"four players, team, handicaps", 4, false, "-H-H", false, 1, 90, {21, 0, 0, 99}},
  };
  Happened all;
  for (const GameSetup& setup : setups) {
    const Happened h = Play(setup);
    all.hits += h.hits;
    all.ufos_shot += h.ufos_shot;
    all.attackers_seen += h.attackers_seen;
    all.out_of_shots += h.out_of_shots;
    if (h.last_round * 9 + h.last_stage > all.last_round * 9 + all.last_stage) {
      all.last_stage = h.last_stage;
      all.last_round = h.last_round;
    }
    std::cout << setup.name << ": round " << h.last_round + 1 << " stage " << h.last_stage << ", "
              << h.hits << " hits, " << h.ufos_shot << " UFOs, " << h.out_of_shots
              << " out of shots, ended @" << sim.ElapsedTicks() << "\n";
  }
  // The players met every rule of the game along the way.
  EXPECT_GT(all.hits, 0);
  EXPECT_GT(all.ufos_shot, 0);
  EXPECT_GT(all.attackers_seen, 0);
  EXPECT_GT(all.out_of_shots, 0);
  EXPECT_GE(all.last_round * 9 + all.last_stage, 9 + 1);  // into an odd round
}
