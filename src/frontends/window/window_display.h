// Which of SDL's video drivers can reach the display that the environment
// names, so that SDL tries those alone.
#pragma once

#include <string>

// The drivers ("x11", "wayland") that DISPLAY, WAYLAND_DISPLAY and
// XDG_RUNTIME_DIR lead to, in SDL's order and as SDL_VIDEODRIVER lists
// them; empty when they lead to none.
std::string ReachableVideoDrivers();
