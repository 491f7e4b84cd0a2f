// The soak: thousands of whole games on the simulated machine, one to four
// players, contest and team, with and without handicap marks, each played
// from a random key stream of a fixed seed. The game's rules are checked at
// every look the program takes at the clock and the keyboard; every game
// must end, keep stepping while it runs, and answer its prompts. A failure
// names the seed and game number that repeat it.
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "console/devices.h"
#include "game/game.h"
#include "game/game_fixture.h"
#include "game/state.h"
#include "soak/soak_players.h"
#include "soak/soak_rules.h"

namespace {

// Each seed plays games 0, 1, 2, ... of its own key streams.
constexpr uint64_t kSeeds[] = {
    0x5EED0001, 0x0BADC0DE, 0x00C0FFEE, 0x12345678,
    0x0DDBA11A, 0x7E57AB1E, 0x0F00D123, 0x600DF00D,
};

// A running game sees its rows step at least every StageDelay (22 ticks at
// most). Longer still are a stage clear with its interlude (about 95 ticks,
// the stage label changing on the way), and the results and the Try Again
// prompt (about 60); the soak has seen up to 81.
constexpr uint64_t kMostStillTicks = 200;
// Once the players stop, rows fill up and the seats are hit until too few
// are left; the slowest case, one handicapped seat at stage 1, needs about
// 900 ticks (three lives of six row moves at 44 ticks, and the buzzes).
constexpr uint64_t kEndWithinTicks = 3000;
// The screen outside the window is looked at this often, and at the end.
constexpr uint64_t kOutsideCheckTicks = 64;
// Answers to the prompts come after up to this many ticks.
constexpr uint64_t kMostAnswerTicks = 20;
constexpr int kQuitYesPercent = 25;
constexpr int kTryAgainYesPercent = 30;
constexpr int kMostFailedGames = 5;

constexpr std::string_view kQuitPrompt = "Really Quit?(Y/N)";
constexpr std::string_view kTryAgain = " Try Again?(Y/N)";

struct SoakOptions {
  uint64_t games_per_seed = 500;
  bool one_game = false;  // replay only (seed, game)
  uint64_t seed = 0;
  uint64_t game = 0;
};
SoakOptions Options;

// What all the games did, for the speed figures and to show that the key
// streams reached every part of the game.
struct SoakTotals {
  uint64_t games = 0;
  uint64_t failed_games = 0;
  uint64_t passes = 0;
  uint64_t ticks = 0;
  uint64_t games_by_players[kSeatCount + 1] = {};
  uint64_t contest_games = 0;
  uint64_t handicap_games = 0;
  uint64_t odd_round_games = 0;
  uint64_t attacker_games = 0;
  uint64_t ufo_games = 0;
  uint64_t out_of_shots = 0;
  uint64_t quit_prompts = 0;
  uint64_t quit_yes = 0;
  uint64_t try_again_yes = 0;
  uint64_t midnight_games = 0;
  int16_t highest_round = 0;
  uint64_t longest_still_ticks = 0;  // against kMostStillTicks
  uint64_t longest_end_ticks = 0;    // after the players stopped, against kEndWithinTicks
};

std::string Describe(const SoakSetup& setup) {
  std::string text = std::to_string(setup.players) + (setup.players == 1 ? " player, " : " players, ");
  text += setup.contest ? "contest" : "team";
  text += ", marks \"";
  for (int16_t s = 1; s <= setup.players; ++s) text += setup.handicap[s] ? 'H' : '-';
  text += "\", sound ";
  text += setup.sound ? "on" : "off";
  text += ", clock " + std::to_string(setup.start_ticks) + ", skill " +
          std::to_string(setup.skill_percent) + "%";
  return text;
}

// The seats' changing fields side by side: a step always changes some.
constexpr int kSignatureFields = 2 + kSeatCount * (kRowCells + 8);
using Signature = std::array<int32_t, kSignatureFields>;

Signature SignatureNow() {
  Signature fields{};
  size_t i = 0;
  fields[i++] = Game.Round;
  fields[i++] = Game.Stage;
  for (int16_t s = 1; s <= Game.PlayerCount; ++s) {
    const SeatState& seat = Seats[s];
    for (int cell = 1; cell <= kRowCells; ++cell) fields[i++] = seat.Row[cell];
    fields[i++] = seat.ToCome;
    fields[i++] = seat.InRow;
    fields[i++] = seat.Lives;
    fields[i++] = seat.Shots;
    fields[i++] = seat.Aim;
    fields[i++] = seat.Score;
    fields[i++] = seat.SlowPhase;
    fields[i++] = seat.Active;
  }
  return fields;
}

class SoakTest : public GameFixture {
 protected:
  // Plays one game to its end; false when it broke a rule.
  bool PlayGame(uint64_t seed, uint64_t game, SoakTotals& totals) {
    Restart();
    SoakPlayers players(seed, game);
    const SoakSetup& setup = players.Setup();
    sim.SetStartTicks(setup.start_ticks);
    ChooseGame(setup.players, setup.contest, setup.sound);
    for (int16_t s = 1; s <= setup.players; ++s) Seats[s].Handicap = setup.handicap[s];
    StartUpToPlay();

    const uint64_t start_tick = sim.ElapsedTicks();
    std::string failure;
    int32_t scores_seen[kSeatCount + 1] = {};
    // The play loop's passes, told apart by the reads before each poll of
    // the keyboard: a pass reads the clock for the sound queue, then for the
    // step timer, and polls. Every other poll (in a blocking wait, at a
    // prompt) comes after a flush of the type-ahead or after another poll,
    // and so does the loop's first, which follows the seats' resets.
    uint64_t passes = 0;
    int clock_reads_in_a_row = 0;
    bool first_pass = true;

    Signature last_signature = SignatureNow();
    uint64_t last_change_tick = 0;
    std::string_view prompt_answered;  // the prompt answered at the last idle
    std::optional<uint64_t> answer_tick;
    bool quit_yes = false;
    std::optional<bool> try_again;
    bool odd_round = false, attackers = false, ufos = false, out_of_shots = false;

    auto fail = [&](std::string what) {
      if (failure.empty()) failure = std::move(what);
      throw ProgramStopped{};
    };
    auto check = [&](std::string broken) {
      if (!broken.empty()) fail(std::move(broken));
    };
    sim.on_clock_read = [&] {
      ++clock_reads_in_a_row;
      check(BrokenAtAnyMoment());
      check(BrokenScores(scores_seen));
    };
    sim.on_flush = [&] { clock_reads_in_a_row = 0; };
    sim.on_key_read = [&] {
      if (first_pass || clock_reads_in_a_row >= 2) ++passes;
      first_pass = false;
      clock_reads_in_a_row = 0;
      check(BrokenAtKeyPoll());
      check(BrokenScores(scores_seen));
    };
    sim.on_idle = [&] {
      const uint64_t tick = sim.ElapsedTicks() - start_tick;
      for (int16_t s = 1; s <= setup.players; ++s) {
        const SeatState& seat = Seats[s];
        for (int cell = 1; cell <= kRowCells; ++cell) {
          attackers |= seat.Row[cell] == 'u';
          ufos |= seat.Row[cell] == 'n';
        }
        out_of_shots |= seat.Lives < 0;
      }
      odd_round |= Game.Round % 2 == 1;
      if (Game.Round > totals.highest_round) totals.highest_round = Game.Round;

      const Signature signature = SignatureNow();
      if (signature != last_signature) {
        last_signature = signature;
        last_change_tick = tick;
      }
      if (tick - last_change_tick > totals.longest_still_ticks) totals.longest_still_ticks = tick - last_change_tick;
      if (tick - last_change_tick > kMostStillTicks) {
        fail("nothing moved for " + std::to_string(kMostStillTicks) + " ticks");
      }
      if (tick > setup.play_ticks + kEndWithinTicks) {
        fail("no end " + std::to_string(kEndWithinTicks) + " ticks after the players stopped");
      }
      if (tick % kOutsideCheckTicks == 0) check(BrokenOutsideWindow(sim));

      const std::string_view prompt = PromptShown(kQuitPrompt) ? kQuitPrompt
                                      : PromptShown(kTryAgain) ? kTryAgain
                                                               : std::string_view();
      if (!prompt.empty() && prompt == prompt_answered) {
        fail("the prompt \"" + std::string(prompt) + "\" stayed after its answer");
      }
      prompt_answered = {};
      if (prompt.empty()) {
        answer_tick.reset();
        sim.TypeBytes(players.KeysAt(tick));
      } else if (!answer_tick) {
        answer_tick = tick + players.Below(kMostAnswerTicks + 1);
        if (prompt == kQuitPrompt) ++totals.quit_prompts;
      } else if (tick >= *answer_tick) {
        const char answer = players.Answer(prompt == kQuitPrompt ? kQuitYesPercent : kTryAgainYesPercent);
        const bool yes = answer == 'Y' || answer == 'y';
        if (prompt == kQuitPrompt) {
          quit_yes |= yes;
        } else {
          try_again = yes;
        }
        sim.TypeBytes(std::string(1, answer));
        prompt_answered = prompt;
        answer_tick.reset();
      }
      sim.AdvanceOneTick();
    };

    const std::optional<bool> again = RunPlayLoop();
    sim.on_clock_read = nullptr;
    sim.on_flush = nullptr;
    sim.on_key_read = nullptr;
    sim.on_idle = nullptr;
    const uint64_t ticks = sim.ElapsedTicks() - start_tick;

    // The end as the players saw it.
    if (failure.empty()) {
      if (!again) {
        failure = "the play loop stopped without an answer";
      } else if (!try_again || *again != *try_again) {
        failure = "the play loop's answer is not the one typed at Try Again";
      } else if (!Game.GameOver && !quit_yes) {
        failure = "the game ended without GameOver or a yes to quit";
      } else if (Game.GameOver && Game.SeatsActive > Game.EndThreshold) {
        failure = "GameOver with more than EndThreshold seats left";
      } else {
        int32_t best_unmarked = 0;
        for (int16_t s = 1; s <= setup.players; ++s) {
          if (!Seats[s].Handicap && Seats[s].Score > best_unmarked) best_unmarked = Seats[s].Score;
        }
        if (Game.HighScore != best_unmarked) failure = "HighScore is not the best unmarked score";
        if (failure.empty()) failure = BrokenOutsideWindow(sim);
      }
    }
    if (!failure.empty()) {
      ADD_FAILURE() << "soak seed " << seed << " game " << game << " (" << Describe(setup) << ") @"
                    << ticks << " ticks into the game, round " << Game.Round + 1 << " stage "
                    << Game.Stage << ": " << failure << "\n  repeat it with: gurdo_soak --seed="
                    << seed << " --game=" << game;
      return false;
    }

    ++totals.games;
    if (ticks > setup.play_ticks && ticks - setup.play_ticks > totals.longest_end_ticks) {
      totals.longest_end_ticks = ticks - setup.play_ticks;
    }
    totals.passes += passes;
    totals.ticks += ticks;
    ++totals.games_by_players[setup.players];
    totals.contest_games += setup.contest;
    bool marked = false;
    for (int16_t s = 1; s <= setup.players; ++s) marked |= setup.handicap[s];
    totals.handicap_games += marked;
    totals.odd_round_games += odd_round;
    totals.attacker_games += attackers;
    totals.ufo_games += ufos;
    totals.out_of_shots += out_of_shots;
    totals.quit_yes += quit_yes;
    totals.try_again_yes += *try_again;
    totals.midnight_games += setup.start_ticks + ticks >= kTicksPerDay;
    return true;
  }
};

}  // namespace

TEST_F(SoakTest, GamesFromFixedSeedsKeepTheRules) {
  SoakTotals totals;
  const auto started = std::chrono::steady_clock::now();
  if (Options.one_game) {
    PlayGame(Options.seed, Options.game, totals);
  } else {
    for (const uint64_t seed : kSeeds) {
      for (uint64_t game = 0; game < Options.games_per_seed; ++game) {
        if (!PlayGame(seed, game, totals) && ++totals.failed_games >= kMostFailedGames) break;
      }
      if (totals.failed_games >= kMostFailedGames) break;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  std::printf("soak: %llu games (%llu/%llu/%llu/%llu for 1/2/3/4 players, %llu contest, %llu with marks)\n",
              static_cast<unsigned long long>(totals.games),
              static_cast<unsigned long long>(totals.games_by_players[1]),
              static_cast<unsigned long long>(totals.games_by_players[2]),
              static_cast<unsigned long long>(totals.games_by_players[3]),
              static_cast<unsigned long long>(totals.games_by_players[4]),
              static_cast<unsigned long long>(totals.contest_games),
              static_cast<unsigned long long>(totals.handicap_games));
  std::printf("soak: games with an odd round %llu (highest round %d), with attackers %llu, with UFOs %llu,\n"
              "      out of shots %llu; quit prompts %llu (%llu yes); try again yes %llu; past midnight %llu\n",
              static_cast<unsigned long long>(totals.odd_round_games), totals.highest_round + 1,
              static_cast<unsigned long long>(totals.attacker_games),
              static_cast<unsigned long long>(totals.ufo_games),
              static_cast<unsigned long long>(totals.out_of_shots),
              static_cast<unsigned long long>(totals.quit_prompts),
              static_cast<unsigned long long>(totals.quit_yes),
              static_cast<unsigned long long>(totals.try_again_yes),
              static_cast<unsigned long long>(totals.midnight_games));
  std::printf("soak: longest stillness %llu ticks (%llu allowed), longest end after the players stopped "
              "%llu ticks (%llu allowed)\n",
              static_cast<unsigned long long>(totals.longest_still_ticks),
              static_cast<unsigned long long>(kMostStillTicks),
              static_cast<unsigned long long>(totals.longest_end_ticks),
              static_cast<unsigned long long>(kEndWithinTicks));
  std::printf("soak: %llu passes, %llu simulated ticks in %.2f s: %.0f games/s, %.0f passes/s, %.0f ticks/s\n",
              static_cast<unsigned long long>(totals.passes), static_cast<unsigned long long>(totals.ticks),
              seconds, static_cast<double>(totals.games) / seconds,
              static_cast<double>(totals.passes) / seconds, static_cast<double>(totals.ticks) / seconds);
  std::fflush(stdout);

  // Every seed's run is the same each time, so these hold or fail for good;
  // they show that the key streams reached the corners of the game.
  if (!Options.one_game && totals.failed_games == 0) {
    EXPECT_GT(totals.odd_round_games, 0u);
    EXPECT_GT(totals.attacker_games, 0u);
    EXPECT_GT(totals.ufo_games, 0u);
    EXPECT_GT(totals.out_of_shots, 0u);
    EXPECT_GT(totals.quit_yes, 0u);
    EXPECT_GT(totals.quit_prompts, totals.quit_yes);
    EXPECT_GT(totals.try_again_yes, 0u);
    EXPECT_GT(totals.midnight_games, 0u);
  }
}

namespace {

bool ParseNumber(std::string_view arg, std::string_view name, uint64_t& value) {
  if (arg.substr(0, name.size()) != name) return false;
  const std::string digits(arg.substr(name.size()));
  char* end = nullptr;
  value = std::strtoull(digits.c_str(), &end, 0);
  return !digits.empty() && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  bool seed_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (ParseNumber(arg, "--games-per-seed=", Options.games_per_seed)) continue;
    if (ParseNumber(arg, "--seed=", Options.seed)) {
      seed_given = true;
      continue;
    }
    if (ParseNumber(arg, "--game=", Options.game)) {
      Options.one_game = true;
      continue;
    }
    std::cerr << "usage: gurdo_soak [--games-per-seed=N] [--seed=S --game=G] [gtest flags]\n";
    return 2;
  }
  if (Options.one_game != seed_given) {
    std::cerr << "gurdo_soak: --seed and --game go together\n";
    return 2;
  }
  return RUN_ALL_TESTS();
}
