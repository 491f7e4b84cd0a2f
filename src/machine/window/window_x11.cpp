// Xlib's error handlers for the window's X window. An error about that
// window (it is no longer there) or a lost connection ends the program
// through `gone`; any other error goes to the handler that was there before.
#include "machine/window/window_x11.h"

#include <SDL_syswm.h>

namespace {

::Display* g_display = nullptr;
::Window g_window = 0;
void (*g_gone)() = nullptr;
XErrorHandler g_previous_error_handler = nullptr;

int OnXError(::Display* display, XErrorEvent* error) {
  const bool about_window = g_gone != nullptr && display == g_display &&
                            error->resourceid == g_window &&
                            (error->error_code == BadWindow || error->error_code == BadDrawable);
  if (about_window) g_gone();
  return g_previous_error_handler != nullptr ? g_previous_error_handler(display, error) : 0;
}

int OnXConnectionLost(::Display*) {
  if (g_gone != nullptr) g_gone();
  return 0;  // Xlib ends the process when this returns
}

}  // namespace

void WatchXWindow(SDL_Window* window, void (*gone)()) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  g_display = info.info.x11.display;
  g_window = info.info.x11.window;
  g_gone = gone;
  const XErrorHandler previous = XSetErrorHandler(OnXError);
  if (previous != OnXError) g_previous_error_handler = previous;
  XSetIOErrorHandler(OnXConnectionLost);
}

void CheckXWindow() {
  if (g_gone == nullptr) return;
  XWindowAttributes attributes;
  XGetWindowAttributes(g_display, g_window, &attributes);  // an error if it is gone
}

void StopWatchingXWindow() {
  if (g_gone == nullptr) return;
  XSetErrorHandler(g_previous_error_handler);
  g_gone = nullptr;
  g_window = 0;
}
