// Xlib's error handlers for the window's X window. An error about that
// window (it is no longer there) or a lost connection ends the program
// through `gone`; any other error goes to the handler that was there before.
#include "frontends/window/window_x11.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include <cstring>

namespace {

::Display* g_display = nullptr;
::Window g_window = 0;
void (*g_gone)() = nullptr;
XErrorHandler g_previous_error_handler = nullptr;

// SDL talks to the server on more than one connection (it wakes its event
// loop with events sent to the window on a second one), so an error about
// the window counts whichever connection it came on.
int OnXError(::Display* display, XErrorEvent* error) {
  const bool about_window = g_gone != nullptr && g_window != 0 &&
                            error->resourceid == g_window &&
                            (error->error_code == BadWindow || error->error_code == BadDrawable);
  if (about_window) g_gone();
  return g_previous_error_handler != nullptr ? g_previous_error_handler(display, error) : 0;
}

int IgnoreXError(::Display*, XErrorEvent*) { return 0; }

// The window that a window property names, or 0.
::Window WindowProperty(::Display* display, ::Window window, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  ::Window named = 0;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &left, &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1) {
    named = static_cast<::Window>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data != nullptr) XFree(data);
  return named;
}

bool NamesAtom(::Display* display, ::Window window, Atom property, Atom wanted) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(display, window, property, 0, 4096, False, XA_ATOM, &type, &format, &count,
                         &left, &data) == Success &&
      type == XA_ATOM && format == 32) {
    const auto* atoms = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == wanted;
  }
  if (data != nullptr) XFree(data);
  return found;
}

int OnXConnectionLost(::Display*) {
  if (g_gone != nullptr) g_gone();
  return 0;  // Xlib ends the process when this returns
}

}  // namespace

void EndWhenXWindowGoes(void (*gone)()) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
  g_gone = gone;
  const XErrorHandler previous = XSetErrorHandler(OnXError);
  if (previous != OnXError) g_previous_error_handler = previous;
  XSetIOErrorHandler(OnXConnectionLost);
}

void WatchXWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (g_gone == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    return;
  }
  g_display = info.info.x11.display;
  g_window = info.info.x11.window;
}

void CheckXWindow() {
  if (g_gone == nullptr || g_window == 0) return;
  XWindowAttributes attributes;
  XGetWindowAttributes(g_display, g_window, &attributes);  // an error if it is gone
}

namespace {
// Whether a window manager runs on the X display.
bool WindowManagerRuns(::Display* display) {
  const ::Window root = DefaultRootWindow(display);
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  // The check window names itself while its window manager runs; one left
  // behind by a window manager that has gone is an error to ignore.
  XSync(display, False);
  const XErrorHandler handler = XSetErrorHandler(IgnoreXError);
  const ::Window check_window = WindowProperty(display, root, check);
  const bool running = check_window != 0 && WindowProperty(display, check_window, check) == check_window;
  XSync(display, False);
  XSetErrorHandler(handler);
  return running;
}
}  // namespace

bool FullScreenIsTheWindowManagers(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  ::Display* display = info.info.x11.display;
  return WindowManagerRuns(display) &&
         NamesAtom(display, DefaultRootWindow(display), XInternAtom(display, "_NET_SUPPORTED", False),
                   XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
}

bool FramedByAnXWindowManager(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  return WindowManagerRuns(info.info.x11.display);
}

void StopWatchingXWindow() {
  if (g_gone == nullptr) return;
  XSetErrorHandler(g_previous_error_handler);
  g_gone = nullptr;
  g_display = nullptr;
  g_window = 0;
}
