// The pad's controls in each scene, as a table of what each kind of
// control does.
#include "assist/pad_keys.h"

#include "pc/pc_keys.h"

namespace {

enum class Role { kNothing, kUp, kDown, kLeft, kRight, kAim, kFire, kEnter, kEsc, kSpace, kYes, kNo };

struct ControlRoles {
  PadControl control;
  Role in_game;
  Role at_question;
  Role elsewhere;  // the menu, and the screens between
};

// control                       in a game     at a Y/N      elsewhere
constexpr ControlRoles kRoles[] = {
    {PadControl::kA,             Role::kFire,  Role::kYes,     Role::kEnter},
    {PadControl::kB,             Role::kFire,  Role::kNo,      Role::kEsc},
    {PadControl::kX,             Role::kFire,  Role::kNothing, Role::kSpace},
    {PadControl::kY,             Role::kFire,  Role::kNothing, Role::kNothing},
    {PadControl::kBack,          Role::kEsc,   Role::kNothing, Role::kEsc},
    {PadControl::kGuide,         Role::kNothing, Role::kNothing, Role::kNothing},
    {PadControl::kStart,         Role::kEsc,   Role::kNothing, Role::kEnter},
    {PadControl::kLeftStick,     Role::kNothing, Role::kNothing, Role::kNothing},
    {PadControl::kRightStick,    Role::kNothing, Role::kNothing, Role::kNothing},
    {PadControl::kLeftShoulder,  Role::kAim,   Role::kNothing, Role::kNothing},
    {PadControl::kRightShoulder, Role::kAim,   Role::kNothing, Role::kNothing},
    {PadControl::kUp,            Role::kAim,   Role::kNothing, Role::kUp},
    {PadControl::kDown,          Role::kAim,   Role::kNothing, Role::kDown},
    {PadControl::kLeft,          Role::kAim,   Role::kNothing, Role::kLeft},
    {PadControl::kRight,         Role::kAim,   Role::kNothing, Role::kRight},
    {PadControl::kStickUp,       Role::kAim,   Role::kNothing, Role::kUp},
    {PadControl::kStickDown,     Role::kAim,   Role::kNothing, Role::kDown},
    {PadControl::kStickLeft,     Role::kAim,   Role::kNothing, Role::kLeft},
    {PadControl::kStickRight,    Role::kAim,   Role::kNothing, Role::kRight},
};
static_assert(sizeof kRoles / sizeof kRoles[0] == kPadControlCount);

constexpr bool RowsInControlOrder() {
  for (int i = 0; i < kPadControlCount; ++i) {
    if (static_cast<int>(kRoles[i].control) != i) return false;
  }
  return true;
}
static_assert(RowsInControlOrder(), "one row a control, in PadControl's order");

std::string KeyBytes(PcKey key) { return std::string(reinterpret_cast<const char*>(key.bytes), key.count); }

std::string RoleKeys(Role role, const Scene& scene, int seat) {
  switch (role) {
    case Role::kNothing: return std::string();
    case Role::kUp: return KeyBytes(PcKey::Extended(kScanUp));
    case Role::kDown: return KeyBytes(PcKey::Extended(kScanDown));
    case Role::kLeft: return KeyBytes(PcKey::Extended(kScanLeft));
    case Role::kRight: return KeyBytes(PcKey::Extended(kScanRight));
    case Role::kAim: return SeatAimKey(scene, seat);
    case Role::kFire: return SeatFireKey(scene, seat);
    case Role::kEnter: return KeyBytes(PcKey::Character(kKeyEnter));
    case Role::kEsc: return KeyBytes(PcKey::Character(kKeyEsc));
    case Role::kSpace: return " ";
    case Role::kYes: return "y";
    case Role::kNo: return "n";
  }
  return std::string();
}

}  // namespace

std::string PadControlKeys(const Scene& scene, int seat, PadControl control) {
  const auto index = static_cast<int>(control);
  if (index >= kPadControlCount) return std::string();
  const ControlRoles& roles = kRoles[index];
  switch (scene.kind) {
    case SceneKind::kCalculator:
      return std::string();
    case SceneKind::kGame:
      if (scene.question != SceneQuestion::kNone) return RoleKeys(roles.at_question, scene, seat);
      // A pad without a seat in this game watches it.
      if (seat < 1 || seat > scene.seat_count) return std::string();
      return RoleKeys(roles.in_game, scene, seat);
    case SceneKind::kMenu:
    case SceneKind::kOther:
      break;
  }
  return RoleKeys(roles.elsewhere, scene, seat);
}
