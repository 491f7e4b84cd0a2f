// What a device tells the room of its screen after a tick: the screen
// memory's hash, and on the host's device the game's seats read from it.
#pragma once

#include <cstdint>
#include <string>

#include "assist/screen_scene.h"

// FNV-1a over the screen memory.
uint64_t ScreenHash(const uint8_t* screen);
// The `game` message of a scene read from the screen (`game 0` outside a game).
std::string GameMessage(const Scene& scene);
// Whether the screen shows a game being played, with no question asked
// over it.
bool ShowsGame(const Scene& scene);
bool ShowsGame(const uint8_t* screen);
