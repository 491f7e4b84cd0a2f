// The scene read from the fixed texts and places of each screen, as the
// program's own tables and texts give them: the menu's rows and keys, the
// calculator's name, the board's title and its seats' key legends in
// reverse video, the blinking prompt.
#include "assist/screen_scene.h"

#include <array>
#include <iterator>
#include <string_view>

#include "calc/calc.h"
#include "console/screen.h"
#include "console/texts.h"
#include "console/title_band.h"
#include "game/game.h"
#include "glyphs/panels.h"
#include "pc/pc_keys.h"
#include "setup/menu.h"

namespace {

struct Cell {
  int column;  // 1..80
  int row;     // 1..25
};

uint8_t CharAt(const uint8_t* screen, Cell cell) {
  return screen[((cell.row - 1) * kScreenColumns + (cell.column - 1)) * 2];
}

uint8_t AttrAt(const uint8_t* screen, Cell cell) {
  return screen[((cell.row - 1) * kScreenColumns + (cell.column - 1)) * 2 + 1];
}

bool TextAt(const uint8_t* screen, Cell start, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (CharAt(screen, {start.column + static_cast<int>(i), start.row}) != static_cast<uint8_t>(text[i])) {
      return false;
    }
  }
  return true;
}

// Where the board puts the k-th aim (or fire) key letter of a seat's
// legend: in 2 by 2 blocks with one or two players, along the panel's first
// frame line with three or four.
Cell LegendCell(int players, int seat, bool fire, int k) {
  const PanelPlace origin = PanelOrigin[players][seat];
  if (players < 3) {
    const PanelOffset offset = fire ? BlockFireCells[k] : BlockAimCells[k];
    return {origin.x + offset.dx, origin.y + offset.dy};
  }
  const LineFrame& frame = LineFrames[PanelOrientation[players][seat]];
  const int along = LineLegendCells[fire ? 2 + k : k];
  return {origin.x + frame.first_dx + along * frame.step_x, origin.y + frame.first_dy + along * frame.step_y};
}

bool IsLegendLetter(const uint8_t* screen, Cell cell) {
  const uint8_t c = CharAt(screen, cell);
  return AttrAt(screen, cell) == kAttrReverse && c > ' ' && c < 0x7F;
}

// The legends of the board for `players`, when every letter of them is
// shown where the board puts it.
bool ReadLegends(const uint8_t* screen, int players, Scene& scene) {
  for (int s = 1; s <= players; ++s) {
    const int key_count = static_cast<int>(AimKeys[players][s].size());
    SeatLegend legend;
    for (int k = 0; k < key_count; ++k) {
      const Cell aim = LegendCell(players, s, false, k);
      const Cell fire = LegendCell(players, s, true, k);
      if (!IsLegendLetter(screen, aim) || !IsLegendLetter(screen, fire)) return false;
      legend.aim_keys += static_cast<char>(CharAt(screen, aim));
      legend.fire_keys += static_cast<char>(CharAt(screen, fire));
    }
    scene.seats[s - 1] = legend;
  }
  scene.seat_count = players;
  return true;
}

// Every value of the menu's rows where the menu draws it: the players row
// one after another with a space between, the others at their places.
constexpr auto BuildMenuChoiceCells() {
  std::array<MenuChoiceCell, std::size(kPlayerValues) + std::size(kModeAndSoundValues)> cells{};
  size_t n = 0;
  int column = kPlayersX;
  for (size_t i = 0; i < std::size(kPlayerValues); ++i) {
    cells[n++] = {kRowPlayers, static_cast<int>(i), kPlayerValues[i], column, kPlayersY};
    column += static_cast<int>(kPlayerValues[i].size()) + 1;
  }
  for (const MenuValue& value : kModeAndSoundValues) {
    cells[n++] = {value.row, value.choice, value.text, value.x, value.y};
  }
  return cells;
}

constexpr auto kMenuChoiceCells = BuildMenuChoiceCells();

// The menu's choices: blinking in the cursor's row, reverse (or blinking
// reverse) when chosen.
MenuChoices ReadMenuChoices(const uint8_t* screen) {
  MenuChoices menu;
  for (const MenuChoiceCell& item : kMenuChoiceCells) {
    const uint8_t attr = AttrAt(screen, {item.column, item.screen_row});
    if (attr == kAttrBlink || attr == kAttrBlinkReverse) menu.row = item.row;
    if (attr != kAttrReverse && attr != kAttrBlinkReverse) continue;
    switch (item.row) {
      case kRowPlayers: menu.players = item.value; break;
      case kRowMode: menu.mode = item.value; break;
      default: menu.sound = item.value; break;
    }
  }
  return menu;
}

SceneQuestion ReadQuestion(const uint8_t* screen) {
  constexpr Cell kPrompt{kPromptColumn, kPromptRow};
  if (AttrAt(screen, kPrompt) != kAttrBlink) return SceneQuestion::kNone;
  if (TextAt(screen, kPrompt, kQuitPrompt)) return SceneQuestion::kQuit;
  if (TextAt(screen, kPrompt, kTryAgainPrompt)) return SceneQuestion::kTryAgain;
  return SceneQuestion::kNone;
}

std::string FirstKey(const std::string& keys) {
  if (keys.empty()) return std::string();
  char c = keys[0];
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return std::string(1, c);
}

std::string Repeated(PcKey key, int times) {
  std::string keys;
  for (int i = 0; i < times; ++i) keys.append(reinterpret_cast<const char*>(key.bytes), key.count);
  return keys;
}

}  // namespace

std::span<const MenuChoiceCell> MenuChoiceCells() { return kMenuChoiceCells; }

Scene ReadScene(const uint8_t* screen) {
  Scene scene;
  const MenuChoiceCell& last_player = kMenuChoiceCells[std::size(kPlayerValues) - 1];
  const Cell players_label{last_player.column + static_cast<int>(last_player.label.size()) + 1, kPlayersY};
  if (TextAt(screen, players_label, kPlayersLabel) && TextAt(screen, {kMenuKeysX, kMenuKeysY}, kMenuKeysText)) {
    scene.kind = SceneKind::kMenu;
    scene.menu = ReadMenuChoices(screen);
    return scene;
  }
  if (TextAt(screen, {kCalcNameX, kCalcNameY}, kCalcName)) {
    scene.kind = SceneKind::kCalculator;
    return scene;
  }
  if (TextAt(screen, {kTitleColumn, 1}, BoardTitle) && AttrAt(screen, {kTitleColumn, 1}) == kAttrReverse) {
    // The boards from four players down, as each is drawn.
    for (int players = kSeatCount; players >= 1; --players) {
      if (ReadLegends(screen, players, scene)) {
        scene.kind = SceneKind::kGame;
        scene.question = ReadQuestion(screen);
        return scene;
      }
    }
  }
  scene = Scene{};
  return scene;
}

std::string SeatAimKey(const Scene& scene, int seat) {
  if (scene.kind != SceneKind::kGame || seat < 1 || seat > scene.seat_count) return std::string();
  return FirstKey(scene.seats[seat - 1].aim_keys);
}

std::string SeatFireKey(const Scene& scene, int seat) {
  if (scene.kind != SceneKind::kGame || seat < 1 || seat > scene.seat_count) return std::string();
  return FirstKey(scene.seats[seat - 1].fire_keys);
}

std::string MenuKeysTo(const MenuChoices& from, int row, int value) {
  std::string keys;
  if (row < from.row) keys += Repeated(PcKey::Extended(kScanUp), from.row - row);
  if (row > from.row) keys += Repeated(PcKey::Extended(kScanDown), row - from.row);
  const int current = row == 1 ? from.players : row == 2 ? from.mode : from.sound;
  if (value < current) keys += Repeated(PcKey::Extended(kScanLeft), current - value);
  if (value > current) keys += Repeated(PcKey::Extended(kScanRight), value - current);
  return keys;
}
