// The settings file "gurdo.cfg": the last menu choices and the high score in
// one 8-byte record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The record as the program holds it. On disk it is 8 bytes without gaps:
// Players at 0, Contest at 1, Sound at 2, HighScore little-endian at 3..6,
// Check at 7. It is read and written field by field, never as this struct.
struct SettingsRecord {
  uint8_t Players;    // 0 calculator ("RPN"), 1..4 players
  uint8_t Contest;    // nonzero contest mode; written as 1 or 0
  uint8_t Sound;      // nonzero sound on; written as 1 or 0
  int32_t HighScore;  // the record's copy, apart from the game's HighScore
  uint8_t Check;      // CheckValue of HighScore
};
inline constexpr int kSettingsBytes = 8;

// What the menu chose and the high score it showed, as SaveSettings writes
// them.
struct SettingsChoices {
  int16_t PlayerCount;  // 0 calculator, 1..4 players
  bool ContestMode;
  bool SoundOn;
  int32_t HighScore;
};

// The record in memory; it outlives every failure of the file and carries
// the values from one menu to the next.
extern SettingsRecord Settings;

// The open settings file, and the one pending-error indicator that every
// failing file operation sets and only LoadSettings consults (and clears).
struct SettingsFileState {
  bool IsOpen;
  int Handle;  // the descriptor while IsOpen
  bool PendingError;
};
extern SettingsFileState SettingsFile;

// Where the file is kept: "gurdo.cfg" in the current directory, or in
// `folder` once the shell names one before the program runs (empty: the
// current directory again). The folder, and any above it, is made when the
// file is first made. It outlives ClearSettingsVariables.
void SetSettingsFolder(const std::string& folder);
// The file's name as it is opened: "gurdo.cfg" or FOLDER/gurdo.cfg.
std::string SettingsFilePath();
// The file's first bytes (at most kSettingsBytes) as LoadSettings would
// find them, read without changing the file or the program's state;
// nullopt when there is no file LoadSettings could open. For the shell,
// which notes what a run starts from.
std::optional<std::string> PeekSettingsFile();

// The check byte of a high score: 0 for a score of 0, so that an all-zero
// record is valid.
uint8_t CheckValue(int32_t score);

// What the setup menu asks of the record: Players at most 4 and Check
// matching its HighScore.
bool SettingsValid();

// Reads the record before the menu; the file stays open.
void LoadSettings();
// Writes the menu's choices and the high score back and closes the file.
void SaveSettings(const SettingsChoices& choices);
// Writes a new high score at once, during a game.
void StoreHighScore(int32_t high_score);

// At program entry: closes a file that an earlier run in this process left
// open (ESC in the menu leaves it to the system) and forgets it, then
// zeroes the record.
void ClearSettingsVariables();
