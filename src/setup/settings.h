// The settings file "gurdo.cfg": the last menu choices and the high score in
// one 8-byte record.
#pragma once

#include <cstdint>

// Reads the record before the menu; the file stays open.
void LoadSettings();
// Writes the menu's choices and the high score back and closes the file.
void SaveSettings();
// Writes a new high score at once, during a game.
void StoreHighScore();
