// The room's state in words for the players, outside the program's
// picture: the line beside the page's picture and the window's title.
#pragma once

#include <string>
#include <vector>

class LiveFeed;

// "1 NAME, 2 free, ...": who holds each seat, seat 1 first.
std::string SeatHoldersText(const std::vector<std::string>& holders);

// The words beside the page's picture for a device playing through `feed`.
std::string RoomStatusText(const LiveFeed& feed);

// The window's title: "Gurdo - seat 2 - buffer 2 ticks", on the host's
// device followed by " - seats 1 NAME, 2 free".
std::string RoomWindowTitle(const LiveFeed& feed);
