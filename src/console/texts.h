// The program's fixed credit texts, shared by the banner, the game board,
// the calculator and the title screen.
#pragma once

#include <string_view>

// Standard output at start-up, before the line end.
inline constexpr std::string_view BannerText = "Gurdo for LX ver 1.02 - Linux edition";

// Row 1 of the game board and the calculator: 20 characters.
inline constexpr std::string_view BoardTitle = "Gurdo for LX (Linux)";
static_assert(BoardTitle.size() == 20);
