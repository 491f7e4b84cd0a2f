// The keys a pad's control stands for in the scene on screen: in a game its
// seat's aim and fire keys, at a question Y and N, in the menu and elsewhere
// the arrows, Enter, Esc and Space; in the calculator none.
#pragma once

#include <string>

#include "assist/pad_controls.h"
#include "assist/screen_scene.h"

// The key bytes, as a keyboard sends them, of `control` on the pad that has
// `seat` (1 to 4, or 0 for none); empty when it stands for nothing here.
std::string PadControlKeys(const Scene& scene, int seat, PadControl control);
