// The room's state in words for the players, outside the program's
// picture: the line beside the page's picture and the window's title.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a device knows of its room, as the words below tell it.
struct RoomState {
  int seat = 0;                      // 1 to 4, or 0 watching
  std::vector<std::string> holders;  // who held each seat last, seat 1 first; empty for one never held
  std::vector<bool> away;            // seats kept for a player whose device dropped
  uint64_t jitter_ticks = 0;
  std::string stop_reason;           // why the game stopped (quoted), empty while it goes on
  bool rejoining = false;            // this device's connection is being made again
};

// "1 NAME, 2 NAME away, 3 free, ...": who holds each seat, seat 1 first,
// and which are away.
std::string SeatHoldersText(const std::vector<std::string>& holders, const std::vector<bool>& away = {});

// The words beside the page's picture.
std::string RoomStatusText(const RoomState& room);

// The window's title: "Gurdo - seat 2 - buffer 2 ticks", on the host's
// device followed by " - seats 1 NAME, 2 free".
std::string RoomWindowTitle(const RoomState& room);
