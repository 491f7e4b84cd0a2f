// The scenes' controls as one table: a control, its name, the scenes that
// offer it and its keys.
#include "assist/scene_controls.h"

#include "pc/pc_keys.h"

namespace {

// The scenes a control is offered in, one bit each. A game at a question
// is both a game and a question.
constexpr uint8_t kElsewhere = 1;   // the menu, and the screens between
constexpr uint8_t kCalculator = 2;
constexpr uint8_t kGame = 4;
constexpr uint8_t kQuestion = 8;

// A game at a question gives 4 | 8 = 12, so Esc, aim and fire stay on offer beside yes and no. A
// control is offered when its row's bits and these share at least one.
uint8_t ScenesOf(const Scene& scene) {
  switch (scene.kind) {
    case SceneKind::kCalculator: return kCalculator;
    case SceneKind::kGame: return scene.question != SceneQuestion::kNone ? kGame | kQuestion : kGame;
    case SceneKind::kMenu:
    case SceneKind::kOther:
      break;
  }
  return kElsewhere;
}

// One control's fixed data. Aim and fire have no key of their own because their letters depend on
// the board shown; RowKeys takes those from the scene instead.
struct ControlRow {
  Control control;
  std::string_view name;  // a seat's: "seatN." and this
  uint8_t scenes;
  PcKey key;              // none for a seat's: its legend's first key
};

// control               name         offered in                                key
constexpr ControlRow kControls[] = {
    {Control::kUp,         "up",        kElsewhere,                               PcKey::Extended(kScanUp)},
    {Control::kDown,       "down",      kElsewhere,                               PcKey::Extended(kScanDown)},
    {Control::kLeft,       "left",      kElsewhere,                               PcKey::Extended(kScanLeft)},
    {Control::kRight,      "right",     kElsewhere,                               PcKey::Extended(kScanRight)},
    {Control::kSpace,      "space",     kElsewhere,                               PcKey::Character(' ')},
    {Control::kEnter,      "enter",     kElsewhere | kCalculator,                 PcKey::Character(kKeyEnter)},
    {Control::kEsc,        "esc",       kElsewhere | kCalculator | kGame,         PcKey::Character(kKeyEsc)},
    {Control::kDigit0,     "0",         kCalculator,                              PcKey::Character('0')},
    {Control::kDigit1,     "1",         kCalculator,                              PcKey::Character('1')},
    {Control::kDigit2,     "2",         kCalculator,                              PcKey::Character('2')},
    {Control::kDigit3,     "3",         kCalculator,                              PcKey::Character('3')},
    {Control::kDigit4,     "4",         kCalculator,                              PcKey::Character('4')},
    {Control::kDigit5,     "5",         kCalculator,                              PcKey::Character('5')},
    {Control::kDigit6,     "6",         kCalculator,                              PcKey::Character('6')},
    {Control::kDigit7,     "7",         kCalculator,                              PcKey::Character('7')},
    {Control::kDigit8,     "8",         kCalculator,                              PcKey::Character('8')},
    {Control::kDigit9,     "9",         kCalculator,                              PcKey::Character('9')},
    {Control::kPoint,      "point",     kCalculator,                              PcKey::Character('.')},
    {Control::kAdd,        "add",       kCalculator,                              PcKey::Character('+')},
    {Control::kSubtract,   "subtract",  kCalculator,                              PcKey::Character('-')},
    {Control::kMultiply,   "multiply",  kCalculator,                              PcKey::Character('*')},
    {Control::kDivide,     "divide",    kCalculator,                              PcKey::Character('/')},
    {Control::kClear,      "clear",     kCalculator,                              PcKey::Character('C')},
    {Control::kRubOut,     "rubout",    kCalculator,                              PcKey::Character(kKeyBackspace)},
    {Control::kChangeSign, "sign",      kCalculator,                              PcKey::Character('S')},
    {Control::kReciprocal, "inverse",   kCalculator,                              PcKey::Character('I')},
    {Control::kRoot,       "root",      kCalculator,                              PcKey::Character('R')},
    {Control::kAim,        "aim",       kGame,                                    PcKey::None()},
    {Control::kFire,       "fire",      kGame,                                    PcKey::None()},
    {Control::kYes,        "yes",       kQuestion,                                PcKey::Character('y')},
    {Control::kNo,         "no",        kQuestion,                                PcKey::Character('n')},
};
// Control::kNone stands last in the enum, so its value is the number of controls before it. A
// control added there without a row here stops the build.
static_assert(sizeof kControls / sizeof kControls[0] == static_cast<int>(Control::kNone));

// Checked at compile time because ControlKeys and SceneControls use a control's value as its row's
// index; a row out of place would send another control's keys.
constexpr bool RowsInControlOrder() {
  for (int i = 0; i < static_cast<int>(Control::kNone); ++i) {
    // Row 7, for one, must be kDigit0, after the four arrows, Space, Enter and Esc.
    if (static_cast<int>(kControls[i].control) != i) return false;
  }
  return true;
}
static_assert(RowsInControlOrder(), "one row a control, in Control's order");

// The controls that exist once for each seat, and so need a seat number to have a name and keys.
bool IsSeats(Control control) { return control == Control::kAim || control == Control::kFire; }

// The keys of a row already found to be offered in the scene. The seat matters to aim and fire
// alone; the other rows ignore it.
std::string RowKeys(const ControlRow& row, const Scene& scene, int seat) {
  if (row.control == Control::kAim) return SeatAimKey(scene, seat);
  if (row.control == Control::kFire) return SeatFireKey(scene, seat);
  // The length comes from the key's count and not from a terminator, so a zero byte in a key would
  // be kept.
  return std::string(reinterpret_cast<const char*>(row.key.bytes), row.key.count);
}

}  // namespace

// Finds the row by index, then checks that the scene offers it before any bytes are made. A caller
// may thus ask for any control in any scene and take an empty string as "not here".
std::string ControlKeys(const Scene& scene, Control control, int seat) {
  const auto index = static_cast<int>(control);
  // Refuses kNone, which the pad's table uses for a control that stands for nothing, and which has
  // no row.
  if (index < 0 || index >= static_cast<int>(Control::kNone)) return std::string();
  const ControlRow& row = kControls[index];
  // Up in a game gives 1 & 4 = 0 and so no keys; Esc, with 1 | 2 | 4 = 7, passes in a game, the
  // calculator and elsewhere.
  if ((row.scenes & ScenesOf(scene)) == 0) return std::string();
  // With the default seat 0, aim and fire come out empty, as the seat lookups refuse a seat below
  // 1.
  return RowKeys(row, scene, seat);
}

// Walks the table twice over in effect: once for the controls the scene has a single one of, then
// aim and fire for each seat.
std::vector<NamedControl> SceneControls(const Scene& scene) {
  std::vector<NamedControl> controls;
  const uint8_t scenes = ScenesOf(scene);
  for (const ControlRow& row : kControls) {
    // Aim and fire are passed over here even in a game, since their plain names would not say
    // whose they are.
    if ((row.scenes & scenes) == 0 || IsSeats(row.control)) continue;
    controls.push_back({std::string(row.name), RowKeys(row, scene, 0)});
  }
  // Each playing seat's aim and fire, after the scene's other controls.
  if ((scenes & kGame) != 0) {
    // Seats count from 1, as the legends' lookups expect; a game of two gives seat1.aim,
    // seat1.fire, seat2.aim, seat2.fire.
    for (int seat = 1; seat <= scene.seat_count; ++seat) {
      for (const Control control : {Control::kAim, Control::kFire}) {
        const ControlRow& row = kControls[static_cast<int>(control)];
        controls.push_back({"seat" + std::to_string(seat) + "." + std::string(row.name), RowKeys(row, scene, seat)});
      }
    }
  }
  return controls;
}
