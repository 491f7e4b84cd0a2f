// The screen's hash and the game's seats, read from screen memory.
#include "online/device/screen_report.h"

#include <utility>
#include <vector>

#include "online/protocol/net_messages.h"
#include "pc/machine.h"

uint64_t ScreenHash(const uint8_t* screen) {
  uint64_t hash = 14695981039346656037ull;
  for (int i = 0; i < kScreenBytes; ++i) {
    hash ^= screen[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string GameMessage(const Scene& scene) {
  std::vector<SeatKeys> seats;
  // Outside a game the list stays empty. A question over a game does not matter here, so the seats
  // are still reported.
  if (scene.kind == SceneKind::kGame) {
    for (int seat = 0; seat < scene.seat_count; ++seat) {
      seats.push_back({scene.seats[seat].aim_keys, scene.seats[seat].fire_keys});
    }
  }
  return FormatDeviceMessage(DeviceMessage::Game(std::move(seats)));
}

// A question counts as out of the game: the live feed then stops running ahead, and waits for the
// relay to confirm what it played.
bool ShowsGame(const Scene& scene) { return scene.kind == SceneKind::kGame && scene.question == SceneQuestion::kNone; }

bool ShowsGame(const uint8_t* screen) { return ShowsGame(ReadScene(screen)); }
