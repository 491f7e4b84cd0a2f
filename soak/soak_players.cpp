// The soak's players: game setups spread over one to four players, contest
// and team, handicap marks and clock starts; and their presses.
#include "soak/soak_players.h"

#include <string_view>

#include "console/devices.h"
#include "glyphs/panels.h"
#include "pc/machine.h"

namespace {

constexpr uint32_t kTicksPerHour = 65536;  // where the low 16 bits wrap
constexpr uint64_t kMostPlayTicks = 24000;
constexpr uint64_t kLeastPlayTicks = 200;

// Keys of no seat, or of another seat: letters, digits, punctuation, Enter,
// Backspace and space. Extended keys are typed separately.
constexpr std::string_view kNoiseKeys = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 /*.,-=\r\b";
// Scan codes that follow a 0: arrows, Home, End, PgUp, PgDn, Ins, Del, F1.
constexpr std::string_view kScanCodes = "HKMPGOIQRS;";

}  // namespace

SoakPlayers::SoakPlayers(uint64_t seed, uint64_t game) {
  std::seed_seq sequence{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32),
                         static_cast<uint32_t>(game), static_cast<uint32_t>(game >> 32)};
  random_.seed(sequence);
  // The player counts take turns, shifted by the seed, so that a short run
  // of a few games from each seed covers them all.
  setup_.players = static_cast<int16_t>(1 + (seed + game) % 4);
  setup_.contest = Below(2) == 0;
  const bool marks = Below(2) == 0;
  for (int s = 1; s <= kSeatCount; ++s) setup_.handicap[s] = marks && Below(100) < 50;
  setup_.sound = Below(2) == 0;
  switch (Below(8)) {
    case 0:  // just before midnight, when the count drops to 0
      setup_.start_ticks = static_cast<uint32_t>(kTicksPerDay - 1 - Below(4000));
      break;
    case 1:  // just before the low 16 bits wrap
      setup_.start_ticks = static_cast<uint32_t>(kTicksPerHour * (1 + Below(23)) - 1 - Below(2000));
      break;
    default:
      setup_.start_ticks = static_cast<uint32_t>(Below(kTicksPerDay));
      break;
  }
  setup_.skill_percent = static_cast<int>(55 + Below(45));
  setup_.press_every_ticks = Below(4);
  setup_.play_ticks = kLeastPlayTicks + Below(kMostPlayTicks);
}

std::string SoakPlayers::KeysAt(uint64_t tick) {
  if (tick >= setup_.play_ticks || tick < next_press_tick_) return "";
  next_press_tick_ = tick + setup_.press_every_ticks;
  // Now and then a burst of presses in the same tick.
  const uint64_t presses = Below(100) < 5 ? 2 + Below(5) : 1;
  std::string keys;
  for (uint64_t i = 0; i < presses; ++i) keys += Press();
  return keys;
}

char SoakPlayers::Answer(int yes_percent) {
  if (static_cast<int>(Below(100)) < yes_percent) return Below(2) == 0 ? 'Y' : 'y';
  switch (Below(3)) {
    case 0: return 'N';
    case 1: return 'n';
    default: return static_cast<char>(kKeyEsc);
  }
}

std::string SoakPlayers::Press() {
  if (Below(3000) == 0) return std::string(1, static_cast<char>(kKeyEsc));
  // The seats take turns; an eliminated seat's player has left.
  int16_t seat = 0;
  for (int tries = 0; tries < setup_.players && seat == 0; ++tries) {
    const int16_t s = next_seat_;
    next_seat_ = static_cast<int16_t>(s % setup_.players + 1);
    if (Seats[s].Active) seat = s;
  }
  if (seat != 0 && static_cast<int>(Below(100)) < setup_.skill_percent) {
    return std::string(1, CaseOfTheMoment(SeatKey(seat)));
  }
  const uint64_t kind = Below(100);
  if (kind < 50) {
    // A key of some seat, but likely not the right one: mostly a turn of
    // the aim, as every wasted shot brings a seat closer to its end.
    const int16_t s = static_cast<int16_t>(1 + Below(static_cast<uint64_t>(setup_.players)));
    const std::string_view keys = Below(4) != 0 ? AimKeys[setup_.players][s] : FireKeys[setup_.players][s];
    return std::string(1, CaseOfTheMoment(keys[Below(keys.size())]));
  }
  if (kind < 90) return std::string(1, CaseOfTheMoment(kNoiseKeys[Below(kNoiseKeys.size())]));
  std::string extended(1, '\0');
  extended += kScanCodes[Below(kScanCodes.size())];
  return extended;
}

// The right key for a seat: fire when its aim shows an invader of its row,
// otherwise turn the aim on.
char SoakPlayers::SeatKey(int16_t seat) {
  const SeatState& state = Seats[seat];
  const char aimed = SymbolAt(AimSymbols, state.Aim);
  bool fire = false;
  for (int cell = 1; cell <= kRowCells; ++cell) fire |= state.Row[cell] == aimed;
  const std::string_view keys = fire ? FireKeys[setup_.players][seat] : AimKeys[setup_.players][seat];
  return keys[Below(keys.size())];
}

char SoakPlayers::CaseOfTheMoment(char key) {
  if (key >= 'A' && key <= 'Z' && Below(2) == 0) return static_cast<char>(key - 'A' + 'a');
  return key;
}
