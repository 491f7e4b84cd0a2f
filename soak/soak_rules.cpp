// The game's standing rules, checked on the records of seats 1..PlayerCount.
#include "soak/soak_rules.h"

namespace {

// ToCome and InRow together may reach this bound but not pass it. The failure texts spell the
// limits out as digits, so a changed bound needs its text changed too.
constexpr int16_t kStageInvaders = 16;
constexpr int16_t kStageShots = 30;
constexpr int16_t kMostLives = 3;

// A cell counts as untouched only with both bytes at these values; a space (0x20) in the same
// attribute counts as drawn.
constexpr uint8_t kClearedChar = 0x00;
constexpr uint8_t kClearedAttr = 0x07;

// A row cell: empty, a digit, a UFO or an attacker.
bool KnownCell(char c) { return c == ' ' || (c >= '0' && c <= '9') || c == 'n' || c == 'u'; }

// Row is indexed from 1, so the text starts at Row[1] and leaves Row[0] out.
std::string RowText(const SeatState& seat) { return std::string(&seat.Row[1], kRowCells); }

std::string SeatBroken(int16_t s, const std::string& what) {
  const SeatState& seat = Seats[s];
  return "seat " + std::to_string(s) + ": " + what + " (row \"" + RowText(seat) +
         "\", Lives " + std::to_string(seat.Lives) + ", Hit " + std::to_string(seat.Hit) +
         ", Active " + std::to_string(seat.Active) + ", ToCome " + std::to_string(seat.ToCome) +
         ", InRow " + std::to_string(seat.InRow) + ", Shots " + std::to_string(seat.Shots) + ")";
}

// Whatever is neither blank nor 'u' counts, so a row of " 4u n7" gives 3: the 4, the n and the 7.
// An unknown symbol would count too, which is why the cell symbols are checked before this is
// called.
int16_t InvaderCells(const SeatState& seat) {
  int16_t invaders = 0;
  for (int cell = 1; cell <= kRowCells; ++cell) {
    const char c = seat.Row[cell];
    if (c != ' ' && c != 'u') ++invaders;
  }
  return invaders;
}

std::string SeatBrokenAtAnyMoment(int16_t s) {
  const SeatState& seat = Seats[s];
  // Each counter is tested for its sign as well, because the sum can hide it: ToCome -1 with InRow
  // 3 adds up to a harmless 2.
  if (seat.ToCome < 0 || seat.InRow < 0 || seat.ToCome + seat.InRow > kStageInvaders) {
    return SeatBroken(s, "ToCome + InRow out of 0..16");
  }
  if (seat.Shots < 0 || seat.Shots > kStageShots) return SeatBroken(s, "Shots out of 0..30");
  if (seat.Aim < 1 || seat.Aim > kAimUfo) return SeatBroken(s, "Aim out of 1..11");
  // This comes before the loop, which measures the cells against EntryCell. With 5 the sixth cell
  // must be blank; with 6 the whole row may be taken.
  if (seat.EntryCell != 5 && seat.EntryCell != 6) return SeatBroken(s, "EntryCell not 5 or 6");
  for (int cell = 1; cell <= kRowCells; ++cell) {
    const char c = seat.Row[cell];
    if (!KnownCell(c)) return SeatBroken(s, "unknown cell symbol");
    if (cell > seat.EntryCell && c != ' ') return SeatBroken(s, "cell beyond the entry cell taken");
  }
  if (!seat.Active) {
    // An eliminated seat lost its last life (or all of them at once for
    // running out of shots) and was reset; nothing refills or hits it.
    if (RowText(seat) != "      ") return SeatBroken(s, "eliminated seat with a row");
    if (seat.Hit) return SeatBroken(s, "eliminated seat hit");
    if (seat.Lives != 0 && seat.Lives != -1) return SeatBroken(s, "eliminated seat with lives");
    return "";
  }
  if (!seat.Hit) {
    if (seat.Lives < 1 || seat.Lives > kMostLives) return SeatBroken(s, "active seat's Lives out of 1..3");
    return "";
  }
  // A hit seat loses its life inside ProcessHits, before its reset or
  // elimination: it may hold 0 meanwhile, and -1 only after the
  // out-of-shots rule took its lives.
  if (seat.Lives < -1 || seat.Lives > kMostLives) return SeatBroken(s, "hit seat's Lives out of -1..3");
  // At -1 lives a seat with 0 shots passes, while one with 12 shots left is flagged.
  if (seat.Lives == -1 && seat.Shots > 0) return SeatBroken(s, "hit seat at -1 lives with shots left");
  return "";
}

}  // namespace

// The order matters: PlayerCount bounds the walk over Seats, and Stage is the index into
// StageDelays, so both are checked before they are used. The first broken rule ends the check, and
// seats above PlayerCount are not looked at.
std::string BrokenAtAnyMoment() {
  if (Game.PlayerCount < 1 || Game.PlayerCount > kSeatCount) return "PlayerCount out of 1..4";
  if (Game.Stage < 1 || Game.Stage > kStageCount) return "Stage out of 1..9";
  if (Game.Round < 0) return "Round below 0";
  if (Game.StageDelay != StageDelays[Game.Stage]) return "StageDelay not the stage's";
  if (Game.SeatsActive < 0 || Game.SeatsActive > Game.PlayerCount) return "SeatsActive out of range";
  for (int16_t s = 1; s <= Game.PlayerCount; ++s) {
    std::string broken = SeatBrokenAtAnyMoment(s);
    if (!broken.empty()) return broken;
  }
  return "";
}

// The rules for any moment run first, so PlayerCount is in range and the rows hold only known
// symbols by the time the cells are counted.
std::string BrokenAtKeyPoll() {
  std::string broken = BrokenAtAnyMoment();
  if (!broken.empty()) return broken;
  int16_t active = 0;
  for (int16_t s = 1; s <= Game.PlayerCount; ++s) {
    const SeatState& seat = Seats[s];
    // An eliminated seat is left out of both the InRow comparison and the count; its InRow need
    // only be in range.
    if (!seat.Active) continue;
    ++active;
    if (seat.InRow != InvaderCells(seat)) {
      return SeatBroken(s, "InRow is not the number of digit and UFO cells");
    }
  }
  if (Game.SeatsActive != active) {
    return "SeatsActive " + std::to_string(Game.SeatsActive) + " but " + std::to_string(active) +
           " seats active";
  }
  // This works one way only: GameOver with more seats left than EndThreshold is not flagged here.
  if (Game.SeatsActive <= Game.EndThreshold && !Game.GameOver) return "too few seats left without GameOver";
  return "";
}

// The index is the seat number, so seen[0] stays unused. An equal score passes. A fall returns at
// once, leaving the old higher score in `seen` and the later seats not yet brought up to date.
std::string BrokenScores(int32_t (&seen)[kSeatCount + 1]) {
  for (int16_t s = 1; s <= Game.PlayerCount; ++s) {
    const int32_t score = Seats[s].Score;
    if (score < seen[s]) {
      return "seat " + std::to_string(s) + ": score fell from " + std::to_string(seen[s]) +
             " to " + std::to_string(score);
    }
    seen[s] = score;
  }
  return "";
}

std::string BrokenOutsideWindow(const Machine& machine) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (row <= kWindowRows && column <= kWindowColumns) continue;
      // A cell takes two bytes, the character and then its attribute, and the cells run row by
      // row. Column 41 of row 1 gives (0 + 41 - 1) * 2 = 80, with its attribute at 81.
      const uint32_t offset = static_cast<uint32_t>(((row - 1) * kScreenColumns + column - 1) * 2);
      const uint8_t ch = machine.ReadScreen(offset);
      const uint8_t attr = machine.ReadScreen(offset + 1);
      if (ch != kClearedChar || attr != kClearedAttr) {
        return "cell (" + std::to_string(column) + ", " + std::to_string(row) +
               ") outside the window holds " + std::to_string(ch) + "/" + std::to_string(attr);
      }
    }
  }
  return "";
}
