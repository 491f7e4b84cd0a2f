// The game: stages and ranking, aiming and shooting, the play loop and the
// game end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pc/machine.h"

// Seeds the random digits from the time of day; called before every game.
void SeedRandom(const TimeOfDay& time);

// --- the start of a game ---

// Starts the game's fields and the seats in play, draws the board for
// PlayerCount, plays the start sound and shows the start label in every
// panel for 30 ticks (ESC ends the wait early).
void StartGame();

// --- stages and ranking ---

// Advances to the next stage with its interlude and refills the seats.
void NextStage();

// Gives every seat its competition rank by score: equal scores share a rank.
void RankSeats();

// The first character of a seat's score and final lines: its rank digit
// with more than one player, a space with one.
char RankMark(int16_t seat);

// --- aiming and shooting ---

// Applies one polled key (never 0) to every active seat not hit in this
// pass: aim, fire, and the out-of-shots rule.
void HandleKey(uint8_t key);

// --- the play loop ---

// Runs one game; returns the answer to kTryAgainPrompt.
bool PlayLoop();

// The two questions: to quit (after ESC) and to play again (at the end).
inline constexpr int16_t kPromptColumn = 12;
inline constexpr int16_t kPromptRow = 16;
inline constexpr std::string_view kQuitPrompt = "Really Quit?(Y/N)";
inline constexpr std::string_view kTryAgainPrompt = " Try Again?(Y/N)";

// The blinking prompt at kPromptColumn of kPromptRow; true for "Y", false
// for "N" or ESC. Keys typed before it cannot answer it.
bool AskYesNo(std::string_view prompt);

// The parts of one pass, in the order the loop runs them.
void StepRows();
void RefreshPanels();
void ProcessHits();
void CheckStageClear();

// --- the game end ---

// Shows every seat's final line, raises and stores the high score, and plays
// the end tune.
void FinishGame();
