// The play loop: passes of row steps, one key, panel refresh, hits, the game
// end and the stage clear, then the sound queue; and the Y/N prompts.
#include <string>

#include "console/devices.h"
#include "console/number_field.h"
#include "console/screen.h"
#include "console/sound.h"
#include "game/game.h"
#include "game/random.h"
#include "game/state.h"
#include "glyphs/panels.h"

namespace {

constexpr char kUfo = 'n';
constexpr int kHitScoreWidth = 8;

// Moves one seat's row at a step of the rows.
void StepSeat(SeatState& seat) {
  seat.SlowPhase = !seat.SlowPhase;
  if (seat.Handicap && seat.SlowPhase) return;
  if (seat.Row[1] != kEmptyCell) {
    // The invader at the exit gets through: the row stays as it is.
    seat.Hit = true;
    return;
  }
  const int entry = seat.EntryCell;
  if (seat.Active) {
    for (int cell = 1; cell < entry; ++cell) seat.Row[cell] = seat.Row[cell + 1];
  }
  if (seat.ToCome > 0) {
    // An eliminated seat's invaders still count in, unseen, so it never
    // ends a stage.
    --seat.ToCome;
    ++seat.InRow;
    if (seat.UfoPending) {
      if (seat.Active) seat.Row[entry] = kUfo;
      seat.UfoPending = false;
    } else if (seat.Active) {
      seat.Row[entry] = SymbolAt(AimSymbols, RandomDigit() + 1);
    }
  } else {
    seat.Row[entry] = kEmptyCell;
  }
}

// The results, then the Try Again prompt, whose answer ends the loop.
bool EndGame() {
  FinishGame();
  return AskYesNo(kTryAgainPrompt);
}

}  // namespace

void StepRows() {
  PostStepTone(static_cast<int16_t>(Game.Round % 2));
  for (int16_t s = 1; s <= Game.PlayerCount; ++s) StepSeat(Seats[s]);
}

void RefreshPanels() {
  for (int16_t s = 1; s <= Game.PlayerCount; ++s) {
    const SeatState& seat = Seats[s];
    if (!seat.Active || seat.Hit) continue;
    std::string text;
    text += SymbolAt(AimSymbols, seat.Aim);
    text += SymbolAt(LifeSymbols, seat.Lives);
    text.append(&seat.Row[1], kRowCells);
    DrawPanelText(Game.PlayerCount, s, text);
  }
}

void ProcessHits() {
  const int16_t players = Game.PlayerCount;
  for (int16_t s = 1; s <= players; ++s) {
    SeatState& seat = Seats[s];
    if (!seat.Hit) continue;
    --seat.Lives;
    DrawPanelText(Game.PlayerCount, s, RightAligned(seat.Score, kHitScoreWidth));
    // Seats hit together share one buzz, after the last of them is drawn.
    bool later_hit = false;
    for (int16_t t = static_cast<int16_t>(s + 1); t <= players; ++t) later_hit |= Seats[t].Hit;
    if (!later_hit) SoundBuzz(Game.SoundOn);
    if (seat.Lives > 0) {
      ResetSeat(s);
    } else {
      seat.Active = false;
      ResetSeat(s);
      --Game.SeatsActive;
      if (Game.SeatsActive <= Game.EndThreshold) Game.GameOver = true;
    }
  }
}

void CheckStageClear() {
  const int16_t players = Game.PlayerCount;
  for (int16_t s = 1; s <= players; ++s) {
    const SeatState& seat = Seats[s];
    if (seat.ToCome != 0 || seat.InRow != 0) continue;
    // The first seat to shoot all its invaders ends the stage for everybody.
    if (players > 1) DrawPanelText(players, s, std::string_view(&kSmiley, 1));
    SoundStageClear(Game.SoundOn);
    NextStage();
    for (int16_t t = 1; t <= players; ++t) ResetSeat(t);
  }
}

bool AskYesNo(std::string_view prompt) {
  FlushKeys();
  SetAttrKind(AttrKind::kBlink);
  GotoXY(kPromptColumn, kPromptRow);
  PutText(prompt);
  SetAttrKind(AttrKind::kNormal);
  bool yes = false;
  for (;;) {
    const uint8_t key = UpperCaseKey(PollKey());
    if (key == 'Y') {
      yes = true;
      break;
    }
    if (key == 'N' || key == kKeyEsc) break;
  }
  GotoXY(kPromptColumn, kPromptRow);
  for (size_t i = 0; i < prompt.size(); ++i) PutText(" ");
  return yes;
}

bool PlayLoop() {
  for (;;) {
    if (IntervalElapsed(static_cast<uint16_t>(Game.StageDelay))) StepRows();

    const uint8_t key = PollKey();
    if (key != 0) {
      HandleKey(key);
      if (key == kKeyEsc) {
        SpeakerOff();
        SoundPause(Game.SoundOn);
        if (AskYesNo(kQuitPrompt)) return EndGame();
        // The step timer ran on meanwhile: a step that is due comes at once.
        SoundResume(Game.SoundOn);
      }
    }

    RefreshPanels();
    ProcessHits();
    if (Game.GameOver) return EndGame();
    CheckStageClear();
    StepSoundQueue(Game.SoundOn);
  }
}
