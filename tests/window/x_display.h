// A private virtual X display (Xvfb) for running the real program in a
// window: start it, find a window by its title, read its pixels, close it
// as a window manager would, and stop the server again.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

class XDisplay {
 public:
  XDisplay() = default;
  ~XDisplay() { Stop(); }
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  // Starts Xvfb, its screen width x height, on a free display number and
  // sets DISPLAY for this process and the programs it starts; false when
  // Xvfb is not installed.
  bool Start(int width = 1280, int height = 1024) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const std::string fd_text = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd_text, "-screen", "0",
                                     std::to_string(width) + "x" + std::to_string(height) + "x24",
                                     "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const int spawned = posix_spawnp(&server_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    char c;
    while (spawned == 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (spawned != 0 || number.empty()) {
      if (spawned == 0) Stop();
      server_ = 0;
      return false;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) return false;
    // A window may go while it is looked at (its program ending); Xlib's
    // own handler would end this process for that.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // Requests to window managers arrive as client messages to the root.
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    return true;
  }

  // Says on the root window, as a window manager of today does, that full
  // screen is served (by ServeFullScreenRequests): _NET_SUPPORTED names
  // _NET_WM_STATE_FULLSCREEN, _NET_SUPPORTING_WM_CHECK names a window that
  // names itself.
  void AnnounceWindowManager() {
    const Window root = DefaultRootWindow(display_);
    const Window check = XCreateSimpleWindow(display_, root, -10, -10, 1, 1, 0, 0, 0);
    const Atom check_atom = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    for (const Window window : {root, check}) {
      XChangeProperty(display_, window, check_atom, XA_WINDOW, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&check), 1);
    }
    const Atom supported[] = {XInternAtom(display_, "_NET_WM_STATE", False),
                              XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False)};
    XChangeProperty(display_, root, XInternAtom(display_, "_NET_SUPPORTED", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(supported), 2);
    XFlush(display_);
  }

  // Answers the requests for full screen a window manager would: a window
  // asking for it fills the screen, and gets its place back when it asks
  // to leave it. The display has no window manager of its own.
  void ServeFullScreenRequests() {
    const Atom state = XInternAtom(display_, "_NET_WM_STATE", False);
    const Atom full_screen = XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False);
    while (XPending(display_) > 0) {
      XEvent event{};
      XNextEvent(display_, &event);
      if (event.type != ClientMessage || event.xclient.message_type != state) continue;
      if (static_cast<Atom>(event.xclient.data.l[1]) != full_screen) continue;
      const Window window = event.xclient.window;
      const long action = event.xclient.data.l[0];  // 0 leave, 1 enter, 2 toggle
      const bool enter = action == 1 || (action == 2 && !full_screen_);
      XWindowAttributes attributes{};
      XGetWindowAttributes(display_, window, &attributes);
      if (enter && !full_screen_) {
        saved_ = {attributes.x, attributes.y, attributes.width, attributes.height};
        XMoveResizeWindow(display_, window, 0, 0,
                          static_cast<unsigned>(DisplayWidth(display_, DefaultScreen(display_))),
                          static_cast<unsigned>(DisplayHeight(display_, DefaultScreen(display_))));
        XChangeProperty(display_, window, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&full_screen), 1);
        full_screen_ = true;
      } else if (!enter && full_screen_) {
        XMoveResizeWindow(display_, window, saved_.x, saved_.y, static_cast<unsigned>(saved_.width),
                          static_cast<unsigned>(saved_.height));
        XDeleteProperty(display_, window, state);
        full_screen_ = false;
      }
      XFlush(display_);
    }
  }

  // Starts a real window manager (openbox) on the display; false when it
  // is not installed. WaitForWindowManager waits until it serves.
  bool StartWindowManager() {
    std::vector<std::string> args = {"openbox", "--sm-disable"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&manager_, "openbox", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) manager_ = 0;
    return spawned == 0;
  }

  // Waits until the window manager answers requests, within timeout_ms.
  // openbox names its check window early in its start, before its event
  // loop runs: a window mapped in between may have its map request lie
  // unread until some other event reaches openbox, and never open. So it
  // is asked the size of a frame (_NET_REQUEST_FRAME_EXTENTS) for a window
  // of the display's own, again and again (each asking is an event that
  // wakes it), until it has answered on that window.
  bool WaitForWindowManager(int timeout_ms) {
    const Window root = DefaultRootWindow(display_);
    const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    const Atom request = XInternAtom(display_, "_NET_REQUEST_FRAME_EXTENTS", False);
    const Atom extents = XInternAtom(display_, "_NET_FRAME_EXTENTS", False);
    const Window asking = XCreateSimpleWindow(display_, root, 0, 0, 1, 1, 0, 0, 0);
    bool answered = false;
    for (int waited_ms = 0; waited_ms < timeout_ms && !answered; waited_ms += 10) {
      if (HasProperty(root, check)) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = asking;
        event.xclient.message_type = request;
        event.xclient.format = 32;
        XSendEvent(display_, root, False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XFlush(display_);
      }
      usleep(10000);
      answered = HasProperty(asking, extents);
    }
    XDestroyWindow(display_, asking);
    XFlush(display_);
    return answered;
  }

  // The outermost window around a window: the window manager's frame, or
  // the window itself without one.
  Window FrameOf(Window window) {
    for (;;) {
      Window root = 0;
      Window parent = 0;
      Window* children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(display_, window, &root, &parent, &children, &count)) return window;
      if (children != nullptr) XFree(children);
      if (parent == root || parent == 0) return window;
      window = parent;
    }
  }

  struct Rect {
    int x, y, width, height;
  };
  // A window's place on the screen, borders left out.
  Rect PlaceOf(Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, window, &attributes)) return {};
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
  }

  // The whole screen, as 0xFFRRGGBB pixels.
  bool CaptureScreen(std::vector<uint32_t>& pixels, int& width, int& height) {
    return Capture(DefaultRootWindow(display_), pixels, width, height);
  }

  void Stop() {
    if (manager_ > 0) {
      kill(manager_, SIGTERM);
      waitpid(manager_, nullptr, 0);
    }
    manager_ = 0;
    if (display_ != nullptr) XCloseDisplay(display_);
    display_ = nullptr;
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
    server_ = 0;
  }

  // The viewable window of that title, or 0: a top-level one, or one that
  // a window manager's frame holds.
  Window FindWindow(const std::string& title) {
    XSync(display_, False);
    return FindWindowBelow(DefaultRootWindow(display_), title, 3);
  }

  // The window's pixels as 0xFFRRGGBB, row by row.
  bool Capture(Window window, std::vector<uint32_t>& pixels, int& width, int& height) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, window, &attributes)) return false;
    width = attributes.width;
    height = attributes.height;
    XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        pixels[y * width + x] = 0xFF000000u | (XGetPixel(image, x, y) & 0xFFFFFF);
      }
    }
    XDestroyImage(image);
    return true;
  }

  // Whether the window's top left corner is the screen's.
  bool AtOrigin(Window window) {
    int x = -1;
    int y = -1;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return x == 0 && y == 0;
  }

  void ResizeWindow(Window window, int width, int height) {
    XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(display_);
  }

  // Whether the window's pixel at (x, y) is anything but black.
  bool PixelLit(Window window, int x, int y) {
    XImage* image = XGetImage(display_, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    const bool lit = (XGetPixel(image, 0, 0) & 0xFFFFFF) != 0;
    XDestroyImage(image);
    return lit;
  }

  // A key press and release sent to the window itself.
  void SendKey(Window window, KeySym key) {
    XEvent event{};
    event.xkey.display = display_;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display_);
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode(display_, key);
    event.xkey.time = CurrentTime;
    event.xkey.type = KeyPress;
    XSendEvent(display_, window, True, KeyPressMask, &event);
    event.xkey.type = KeyRelease;
    XSendEvent(display_, window, True, KeyReleaseMask, &event);
    XFlush(display_);
  }

  // Destroys the window from outside its program, as `xdotool windowclose`
  // does.
  void DestroyWindow(Window window) {
    XDestroyWindow(display_, window);
    XFlush(display_);
  }

  // Asks the window to close, as the close button of a window manager does.
  void CloseWindow(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
  }

 private:
  // Searches the children of parent, and theirs to depth levels.
  Window FindWindowBelow(Window parent, const std::string& title, int depth) {
    Window root_return = 0;
    Window parent_return = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display_, parent, &root_return, &parent_return, &children, &count)) return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
      char* name = nullptr;
      XWindowAttributes attributes{};
      if (XFetchName(display_, children[i], &name) && name != nullptr) {
        if (title == name && XGetWindowAttributes(display_, children[i], &attributes) &&
            attributes.map_state == IsViewable) {
          found = children[i];
        }
        XFree(name);
      }
    }
    for (unsigned i = 0; i < count && found == 0 && depth > 1; ++i) {
      found = FindWindowBelow(children[i], title, depth - 1);
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  bool HasProperty(Window window, Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool has = XGetWindowProperty(display_, window, property, 0, 1, False, AnyPropertyType,
                                        &type, &format, &items, &after, &data) == Success &&
                     items > 0;
    if (data != nullptr) XFree(data);
    return has;
  }

  struct Place {
    int x, y, width, height;
  };
  pid_t server_ = 0;
  pid_t manager_ = 0;
  Display* display_ = nullptr;
  bool full_screen_ = false;
  Place saved_{};
};
