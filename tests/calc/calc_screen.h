// Runs the calculator on the simulated machine with keys typed in steps, and
// reads its screen back: the X cells decoded from the block glyphs, the point
// mark on row 15, the error cell, the register lines and the tunes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "calc/calc.h"
#include "support/block_pictures.h"
#include "support/fresh_program.h"

class CalcScreen : public FreshProgram {
 protected:
  // Ticks given to every step: enough for its keys, tunes and buzzes.
  static constexpr uint64_t kStepTicks = 400;

  // Runs RunCalculator. Each step's keys are typed once the calculator has
  // done all it can and the previous step's ticks have passed; look(i) is
  // called just before step i is typed. True if the calculator returned
  // (a quit key) before the steps ran out.
  bool RunSteps(bool soundOn, const std::vector<std::string>& steps,
                const std::function<void(size_t)>& look = {}) {
    size_t next = 0;
    uint64_t resume_tick = 0;
    sim.on_idle = [&] {
      if (sim.ElapsedTicks() < resume_tick) {
        sim.AdvanceOneTick();
        return;
      }
      if (next == steps.size()) throw ProgramStopped{};
      if (look) look(next);
      sim.TypeBytes(steps[next]);
      ++next;
      resume_tick = sim.ElapsedTicks() + kStepTicks;
    };
    bool returned = true;
    try {
      RunCalculator(soundOn);
    } catch (const ProgramStopped&) {
      returned = false;
    }
    sim.on_idle = nullptr;
    return returned;
  }

  // The block glyph in the 3-by-5 box from column x, row 10, as its
  // character; '?' for anything else.
  char GlyphAt(int x) const {
    for (const BlockPicture& glyph : kBlockPictures) {
      bool same = true;
      for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 3; ++column) {
          const uint8_t expected = glyph.rows[row][column] == '#' ? 0xDB : 0x20;
          same = same && CharAt(x + column, 10 + row) == expected &&
                 AttrAt(x + column, 10 + row) == 0x07;
        }
      }
      if (same) return static_cast<char>(glyph.ch);
    }
    return '?';
  }

  // The nine X cells as text, each followed by '.' where row 15 holds the
  // point mark in the gap after it; any other mark on row 15, or a gap
  // column of rows 10 to 14 that was written, adds a '!'.
  std::string ShownX() const {
    std::string text;
    for (int cell = 0; cell < 9; ++cell) {
      const int x = 5 + 4 * cell;
      text += GlyphAt(x);
      if (CharAt(x + 3, 15) == 0x02) text += '.';
      for (int row = 10; row <= 14; ++row) {
        if (CharAt(x + 3, row) != 0x00) text += '!';
      }
    }
    for (int x = 1; x <= 80; ++x) {
      const bool point_column = x >= 8 && x <= 40 && x % 4 == 0;
      if (CharAt(x, 15) != 0x00 && !(point_column && CharAt(x, 15) == 0x02)) text += '!';
    }
    return text;
  }

  // 'E' while the error sign is shown; ' ' for the blank error cell, whose
  // bottom row the label "X = " covers; '?' for anything else.
  char ErrorCell() const {
    if (GlyphAt(1) == 'E') return 'E';
    if (TextAt(1, 14, 4) != "X = ") return '?';
    for (int row = 10; row <= 13; ++row) {
      if (TextAt(1, row, 3) != "   ") return '?';
    }
    return ' ';
  }

  // The register line of row 4 (T), 6 (Z) or 8 (Y), columns 27 to 39.
  std::string RegisterLine(int row) const { return TextAt(27, row, 13); }

  // A fresh program on a fresh machine, for a test that runs several.
  void Restart() {
    ClearProgramVariables();
    sim = SimMachine();
    AttachMachine(sim);
  }

  // The sounds of speaker calls `from` up to `to`: "D/n" for each opening of
  // the gate, D the divisor then set and n the ticks until the gate closed.
  std::string Sounds(size_t from, size_t to) const {
    const std::vector<TickedSpeakerEvent>& calls = sim.SpeakerCalls();
    std::string text;
    uint16_t divisor = 0;
    uint64_t opened = 0;
    bool open = false;
    for (size_t i = 0; i < calls.size() && i < to; ++i) {
      const TickedSpeakerEvent& call = calls[i];
      if (call.kind == SpeakerEvent::kTone) divisor = call.divisor;
      if (i < from) continue;
      if (call.kind == SpeakerEvent::kOn) {
        open = true;
        opened = call.tick;
      } else if (call.kind == SpeakerEvent::kOff && open) {
        open = false;
        text += std::to_string(divisor) + "/" + std::to_string(call.tick - opened) + " ";
      }
    }
    return text;
  }
  std::string SoundsFrom(size_t from) const { return Sounds(from, sim.SpeakerCalls().size()); }
};
