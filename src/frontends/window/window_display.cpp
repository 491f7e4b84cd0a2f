// Which of SDL's video drivers can reach a display. SDL on its own tries
// every driver in turn, and a library it tries may print why it cannot
// connect (the Wayland client library does when XDG_RUNTIME_DIR is not
// set); a driver that cannot connect is not tried at all.
#include "frontends/window/window_display.h"

#include <SDL.h>

#include <cstring>

namespace {

bool Named(const char* variable) {
  const char* value = SDL_getenv(variable);
  return value != nullptr && value[0] != '\0';
}

bool IsAbsolutePath(const char* variable) {
  const char* value = SDL_getenv(variable);
  return value != nullptr && value[0] == '/';
}

// A Wayland display is a socket handed over, an absolute path, or a name in
// the runtime folder.
bool WaylandReachable() {
  if (Named("WAYLAND_SOCKET")) return true;
  if (!Named("WAYLAND_DISPLAY")) return false;
  return IsAbsolutePath("WAYLAND_DISPLAY") || IsAbsolutePath("XDG_RUNTIME_DIR");
}

}  // namespace

std::string ReachableVideoDrivers() {
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* name = SDL_GetVideoDriver(i);
    if (name == nullptr) continue;
    const bool reachable = (std::strcmp(name, "x11") == 0 && Named("DISPLAY")) ||
                           (std::strcmp(name, "wayland") == 0 && WaylandReachable());
    if (!reachable) continue;
    if (!drivers.empty()) drivers += ',';
    drivers += name;
  }
  return drivers;
}
