// The scene read from the fixed texts and places of each screen: the menu's
// rows and "[ESC]/[CR]", the calculator's "RPN-calc", the board's title
// and its seats' key legends in reverse video, the blinking prompt.
#include "assist/screen_scene.h"

#include <string_view>

#include "pc/pc_keys.h"

namespace {

constexpr uint8_t kReverse = 0x70;
constexpr uint8_t kBlink = 0x87;
constexpr uint8_t kBlinkReverse = 0xF0;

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

// Where each seat's legend letters stand on the board, aim keys then fire
// keys, for each number of players (the board's layout, one row a seat).
struct LegendPlaces {
  int key_count;  // aim keys, and as many fire keys
  Cell aim[4];
  Cell fire[4];
};

constexpr LegendPlaces kOnePlayer[] = {
    {4, {{2, 10}, {3, 10}, {2, 11}, {3, 11}}, {{5, 10}, {6, 10}, {5, 11}, {6, 11}}},
};
constexpr LegendPlaces kTwoPlayers[] = {
    {4, {{2, 6}, {3, 6}, {2, 7}, {3, 7}}, {{5, 6}, {6, 6}, {5, 7}, {6, 7}}},
    {4, {{2, 13}, {3, 13}, {2, 14}, {3, 14}}, {{5, 13}, {6, 13}, {5, 14}, {6, 14}}},
};
// Seat 1 on the bottom edge, 2 on the left, 3 on the right, 4 at the top.
constexpr LegendPlaces kThreePlayers[] = {
    {2, {{13, 9}, {14, 9}}, {{16, 9}, {17, 9}}},
    {2, {{8, 1}, {8, 2}}, {{8, 4}, {8, 5}}},
    {2, {{33, 16}, {33, 15}}, {{33, 13}, {33, 12}}},
};
constexpr LegendPlaces kFourPlayers[] = {
    {2, {{13, 11}, {14, 11}}, {{16, 11}, {17, 11}}},
    {2, {{8, 1}, {8, 2}}, {{8, 4}, {8, 5}}},
    {2, {{33, 16}, {33, 15}}, {{33, 13}, {33, 12}}},
    {2, {{28, 6}, {27, 6}}, {{25, 6}, {24, 6}}},
};

struct Board {
  int seat_count;
  const LegendPlaces* seats;
};

constexpr Board kBoards[] = {
    {4, kFourPlayers}, {3, kThreePlayers}, {2, kTwoPlayers}, {1, kOnePlayer},
};

bool IsLegendLetter(const uint8_t* screen, Cell cell) {
  const uint8_t c = CharAt(screen, cell);
  return AttrAt(screen, cell) == kReverse && c > ' ' && c < 0x7F;
}

bool ReadLegends(const uint8_t* screen, const Board& board, Scene& scene) {
  for (int s = 0; s < board.seat_count; ++s) {
    const LegendPlaces& places = board.seats[s];
    SeatLegend legend;
    for (int k = 0; k < places.key_count; ++k) {
      if (!IsLegendLetter(screen, places.aim[k]) || !IsLegendLetter(screen, places.fire[k])) return false;
      legend.aim_keys += static_cast<char>(CharAt(screen, places.aim[k]));
      legend.fire_keys += static_cast<char>(CharAt(screen, places.fire[k]));
    }
    scene.seats[s] = legend;
  }
  scene.seat_count = board.seat_count;
  return true;
}

// The menu's values on rows 11, 13 and 15: blinking in the cursor's row,
// reverse (or blinking reverse) when chosen.
struct MenuValue {
  int row;    // menu row 1..3
  int value;
  Cell cell;  // the value's first cell
};

constexpr MenuValue kMenuValues[] = {
    {1, 0, {10, 11}}, {1, 1, {14, 11}}, {1, 2, {16, 11}}, {1, 3, {18, 11}}, {1, 4, {20, 11}},
    {2, 1, {12, 13}}, {2, 2, {22, 13}}, {3, 1, {10, 15}}, {3, 2, {22, 15}},
};

MenuChoices ReadMenuChoices(const uint8_t* screen) {
  MenuChoices menu;
  for (const MenuValue& item : kMenuValues) {
    const uint8_t attr = AttrAt(screen, item.cell);
    if (attr == kBlink || attr == kBlinkReverse) menu.row = item.row;
    if (attr != kReverse && attr != kBlinkReverse) continue;
    switch (item.row) {
      case 1: menu.players = item.value; break;
      case 2: menu.mode = item.value; break;
      default: menu.sound = item.value; break;
    }
  }
  return menu;
}

SceneQuestion ReadQuestion(const uint8_t* screen) {
  constexpr Cell kPrompt{12, 16};
  if (AttrAt(screen, kPrompt) != kBlink) return SceneQuestion::kNone;
  if (TextAt(screen, kPrompt, "Really Quit?(Y/N)")) return SceneQuestion::kQuit;
  if (TextAt(screen, kPrompt, " Try Again?(Y/N)")) return SceneQuestion::kTryAgain;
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

Scene ReadScene(const uint8_t* screen) {
  Scene scene;
  if (TextAt(screen, {22, 11}, "PLAYER(S)") && TextAt(screen, {31, 16}, "[ESC]/[CR]")) {
    scene.kind = SceneKind::kMenu;
    scene.menu = ReadMenuChoices(screen);
    return scene;
  }
  if (TextAt(screen, {2, 2}, "RPN-calc")) {
    scene.kind = SceneKind::kCalculator;
    return scene;
  }
  if (TextAt(screen, {11, 1}, "Gurdo for LX") && AttrAt(screen, {11, 1}) == kReverse) {
    for (const Board& board : kBoards) {
      if (ReadLegends(screen, board, scene)) {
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
