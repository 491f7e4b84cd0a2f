// A fresh program set up for a game as the main cycle will do it, in a
// temporary current directory, with helpers to set and read seat rows and to
// read the panels off the screen.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/devices.h"
#include "console/pc.h"
#include "console/screen.h"
#include "game/game.h"
#include "game/state.h"
#include "glyphs/panels.h"
#include "support/fresh_program.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

// Reads the symbols that a panel shows. Each symbol is drawn once at every
// position of every seat on a scratch machine through DrawPanelText, and the
// screen's cells are compared with those drawings.
class PanelReader {
 public:
  // Every symbol a game panel can show; 0x01 is the smiley.
  static constexpr std::string_view kSymbols = " 0123456789nu-=*\x01";

  // Draws the references for the current PlayerCount, then gives `home`
  // back its place as the attached machine, with the cursor as it was.
  explicit PanelReader(SimMachine& home) {
    const ScreenCursor saved = Screen;
    for (int16_t seat = 1; seat <= Game.PlayerCount; ++seat) {
      for (int position = 1; position <= kPanelPositions; ++position) {
        Reference& ref = refs_[seat][position];
        ref.cells = CellsOfPosition(seat, position);
        for (const char symbol : kSymbols) {
          SimMachine scratch;
          AttachMachine(scratch);
          DrawPanelText(Game.PlayerCount, seat, std::string(static_cast<size_t>(position - 1), ' ') + symbol);
          std::string image;
          for (const uint32_t offset : ref.cells) image += static_cast<char>(scratch.ReadScreen(offset));
          ref.images.push_back(image);
        }
      }
    }
    AttachMachine(home);
    Screen = saved;
  }

  // The symbol at a position (1..8) of a seat's panel; '?' if none matches.
  char SymbolAt(const Machine& machine, int16_t seat, int position) const {
    const Reference& ref = refs_[seat][position];
    std::string image;
    for (const uint32_t offset : ref.cells) image += static_cast<char>(machine.ReadScreen(offset));
    for (size_t i = 0; i < kSymbols.size(); ++i) {
      if (ref.images[i] == image) return kSymbols[i];
    }
    return '?';
  }

  // All 8 positions of a seat's panel.
  std::string Text(const Machine& machine, int16_t seat) const {
    std::string text;
    for (int position = 1; position <= kPanelPositions; ++position) {
      text += SymbolAt(machine, seat, position);
    }
    return text;
  }

 private:
  struct Reference {
    std::vector<uint32_t> cells;      // screen offsets of the position's characters
    std::vector<std::string> images;  // one per symbol of kSymbols
  };

  // The cells a blank at this position writes and the positions before it
  // do not: on a fresh screen a blank turns 0x00 cells into spaces.
  static std::vector<uint32_t> CellsOfPosition(int16_t seat, int position) {
    SimMachine before;
    AttachMachine(before);
    DrawPanelText(Game.PlayerCount, seat, std::string(static_cast<size_t>(position - 1), ' '));
    SimMachine after;
    AttachMachine(after);
    DrawPanelText(Game.PlayerCount, seat, std::string(static_cast<size_t>(position), ' '));
    std::vector<uint32_t> cells;
    for (uint32_t offset = 0; offset < static_cast<uint32_t>(kScreenBytes); offset += 2) {
      if (after.ReadScreen(offset) != before.ReadScreen(offset)) cells.push_back(offset);
    }
    return cells;
  }

  Reference refs_[kSeatCount + 1][kPanelPositions + 1];
};

class GameFixture : public FreshProgram {
 protected:
  // A fresh program on a fresh machine, for the next case of a table.
  void Restart() {
    sim = SimMachine();
    ClearProgramVariables();
    AttachMachine(sim);
  }

  // The menu's results, as the setup menu and the main cycle leave them.
  void ChooseGame(int16_t players, bool contest = false, bool sound = true) {
    Game.PlayerCount = players;
    Game.ContestMode = contest;
    Game.SoundOn = sound;
    Game.EndThreshold = players == 1 ? 0 : 1;
  }

  // The main cycle's start of a game, up to the play loop.
  void StartUpToPlay() {
    SeedRandom(GetTime());
    StartGame();
    NextStage();
    ResetAllSeats();
  }

  void ResetAllSeats() {
    for (int16_t s = 1; s <= Game.PlayerCount; ++s) ResetSeat(s);
    reset_tick = sim.ElapsedTicks();
  }

  // Runs the play loop until it returns (its answer) or the test stops it
  // from on_idle with ProgramStopped (no answer).
  std::optional<bool> RunPlayLoop() {
    try {
      return PlayLoop();
    } catch (const ProgramStopped&) {
      return std::nullopt;
    }
  }

  // At every idle moment: look, then let one tick pass. Past stop_tick the
  // play loop is stopped where it is.
  void OnEachIdle(std::function<void()> look, uint64_t stop_tick) {
    sim.on_idle = [this, look = std::move(look), stop_tick] {
      look();
      if (sim.ElapsedTicks() >= stop_tick) throw ProgramStopped{};
      sim.AdvanceOneTick();
    };
  }

  static void SetRow(int16_t seat, std::string_view cells) {
    for (int cell = 1; cell <= kRowCells; ++cell) Seats[seat].Row[cell] = cells[static_cast<size_t>(cell - 1)];
  }
  static std::string RowOf(int16_t seat) { return std::string(&Seats[seat].Row[1], kRowCells); }

  // n characters of row y from column x on any machine.
  static std::string TextOn(const Machine& machine, int x, int y, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += static_cast<char>(machine.ReadScreen(CellOffset(x + i, y)));
    return text;
  }

  // The prompt row from column 12, as long as the prompt.
  static bool PromptShown(const Machine& machine, std::string_view prompt) {
    return TextOn(machine, 12, 16, static_cast<int>(prompt.size())) == prompt;
  }
  bool PromptShown(std::string_view prompt) const { return PromptShown(sim, prompt); }

  ScopedTempDir dir;
  uint64_t reset_tick = 0;  // when the seats were last reset by StartUpToPlay
};
