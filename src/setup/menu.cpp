// The setup menu: players (or the calculator), contest or team, sound, the
// handicap marks and the high score, redrawn on every pass of a busy loop.
#include "setup/menu.h"

#include <cstdint>
#include <string_view>

#include "console/devices.h"
#include "console/number_field.h"
#include "console/screen.h"
#include "console/sound.h"
#include "settings/settings.h"

namespace {

// The arrows arrive as 0 and then their scan codes, which are also the
// capital letters H, P, M and K typed as such; both act alike.
constexpr uint8_t kKeyUp = kScanUp;
constexpr uint8_t kKeyDown = kScanDown;
constexpr uint8_t kKeyRight = kScanRight;
constexpr uint8_t kKeyLeft = kScanLeft;
constexpr uint8_t kKeySpace = 32;
constexpr uint8_t kKeyContact = 33;  // "!"

// The high score is right-aligned in 6; a longer number takes what it needs.
constexpr int kHighScoreWidth = 6;

// The menu's state for one call.
struct MenuState {
  int MenuRow;        // 1 players, 2 contest/team, 3 sound
  int PlayersChoice;  // 0 "RPN", 1..4 players
  int ModeChoice;     // 1 "CONTEST", 2 " TEAM  "
  int SoundChoice;    // 1 "SOUND ON ", 2 "SOUND OFF"
  bool Handicap[kSeatCount + 1];  // seats 1..4
  int32_t HighScore;  // shown, and handed on with the choices
  bool Leaving;       // ESC was pressed
};

// Row under the cursor: blinking; chosen value: reverse.
AttrKind ValueAttrKind(const MenuState& menu, int row, bool chosen) {
  if (row == menu.MenuRow) return chosen ? AttrKind::kBlinkReverse : AttrKind::kBlink;
  return chosen ? AttrKind::kReverse : AttrKind::kNormal;
}

// A note sounds from its key until the next key without one, and follows
// the sound choice being edited.
void SoundNoteKey(uint8_t key, const MenuState& menu) {
  if (key != 0 && ToneKeys.find(static_cast<char>(key)) != std::string_view::npos) {
    SetTone(ToneForKey(key));
    if (menu.SoundChoice == kChoiceLeft) SpeakerOn();
  } else if (key != 0) {
    SpeakerOff();
  }
}

int& ChoiceOfRow(MenuState& menu) {
  switch (menu.MenuRow) {
    case kRowPlayers: return menu.PlayersChoice;
    case kRowMode: return menu.ModeChoice;
    default: return menu.SoundChoice;
  }
}

void ActOnKey(uint8_t key, MenuState& menu) {
  switch (key) {
    case kKeyUp:
      if (menu.MenuRow > kRowPlayers) --menu.MenuRow;
      break;
    case kKeyDown:
      if (menu.MenuRow < kRowSound) ++menu.MenuRow;
      break;
    case kKeyRight: {
      const int highest = menu.MenuRow == kRowPlayers ? kSeatCount : kChoiceRight;
      int& choice = ChoiceOfRow(menu);
      if (choice < highest) ++choice;
      break;
    }
    case kKeyLeft: {
      const int lowest = menu.MenuRow == kRowPlayers ? 0 : kChoiceLeft;
      int& choice = ChoiceOfRow(menu);
      if (choice > lowest) --choice;
      break;
    }
    case kKeySpace:
      if (menu.MenuRow == kRowPlayers && menu.PlayersChoice >= 1) {
        menu.Handicap[menu.PlayersChoice] = !menu.Handicap[menu.PlayersChoice];
      }
      break;
    case kKeyContact:
      SetAttrKind(AttrKind::kReverse);
      GotoXY(1, 1);
      PutText(ContactLine);
      break;
    case kKeyEsc:
      menu.Leaving = true;
      break;
    default:
      break;
  }
}

void DrawMenuRows(const MenuState& menu) {
  GotoXY(kPlayersX, kPlayersY);
  for (int i = 0; i <= kSeatCount; ++i) {
    SetAttrKind(ValueAttrKind(menu, kRowPlayers, i == menu.PlayersChoice));
    PutText(kPlayerValues[i]);
    SetAttrKind(AttrKind::kNormal);
    PutText(" ");
  }
  PutText(kPlayersLabel);

  GotoXY(14, 10);
  for (int seat = 1; seat <= kSeatCount; ++seat) {
    PutText(menu.Handicap[seat] ? "H" : " ");
    PutText(" ");
  }

  for (const MenuValue& value : kModeAndSoundValues) {
    const int current = value.row == kRowMode ? menu.ModeChoice : menu.SoundChoice;
    SetAttrKind(ValueAttrKind(menu, value.row, current == value.choice));
    GotoXY(value.x, value.y);
    PutText(value.text);
  }
  SetAttrKind(AttrKind::kNormal);
}

// The starting values: the record's when it is valid, else the defaults
// (one player, contest, sound on, high score 0); no marks.
MenuState StartingValues() {
  MenuState menu{};
  menu.MenuRow = kRowPlayers;
  if (SettingsValid()) {
    menu.PlayersChoice = Settings.Players;
    menu.ModeChoice = Settings.Contest != 0 ? kChoiceLeft : kChoiceRight;
    menu.SoundChoice = Settings.Sound != 0 ? kChoiceLeft : kChoiceRight;
    menu.HighScore = Settings.HighScore;
  } else {
    menu.PlayersChoice = 1;
    menu.ModeChoice = kChoiceLeft;
    menu.SoundChoice = kChoiceLeft;
    menu.HighScore = 0;
  }
  return menu;
}

}  // namespace

MenuResult SetupMenu() {
  MenuState menu = StartingValues();

  GotoXY(15, 9);
  PutText("HIGH:");
  PutText(RightAligned(menu.HighScore, kHighScoreWidth));
  SetAttrKind(AttrKind::kNormal);
  GotoXY(kMenuKeysX, kMenuKeysY);
  PutText(kMenuKeysText);
  SetAttrKind(AttrKind::kNormal);

  uint8_t key;
  do {
    key = PollKey();
    SoundNoteKey(key, menu);
    ActOnKey(key, menu);
    if (menu.Leaving) break;
    DrawMenuRows(menu);
  } while (key != kKeyEnter);

  MenuResult result{};
  result.Choices.PlayerCount = static_cast<int16_t>(menu.PlayersChoice);
  result.Choices.ContestMode = menu.ModeChoice == kChoiceLeft;
  result.Choices.SoundOn = menu.SoundChoice == kChoiceLeft;
  result.Choices.HighScore = menu.HighScore;
  for (int seat = 1; seat <= kSeatCount; ++seat) result.Handicap[seat] = menu.Handicap[seat];
  if (menu.Leaving) {
    result.Choice = MenuChoice::kLeave;
  } else {
    result.Choice = menu.PlayersChoice == 0 ? MenuChoice::kCalculator : MenuChoice::kGame;
  }
  return result;
}
