// The scene as JSON for the page's touch controls: which screen, each
// seat's legend, keys and edge, the question, the menu's choices with the
// cells they stand on and the keys that reach each, and the keys of each
// control the scene offers, by its name (scene_controls.h). Keys are written
// as gurdo-sim's `type` writes them, ready for a button's data-keys.
#pragma once

#include <string>

#include "assist/screen_scene.h"

std::string SceneJson(const Scene& scene);
