// The X window behind SDL's: watched, as Xlib's own handlers would print an
// error and exit when the window is destroyed from outside or the display
// goes away (here that ends the program as closing the window does); and
// whether a window manager is there to frame it and make it full screen.
#pragma once

#include <SDL.h>

// From now on `gone` (which does not return) is called when the connection
// to the X server is lost, or the watched window turns out destroyed by
// another client. Nothing on another video driver. Called once SDL's video
// has started, before the window is made.
void EndWhenXWindowGoes(void (*gone)());

// The window watched: the X window behind `window`.
void WatchXWindow(SDL_Window* window);

// Asks the X server whether the watched window is still there: `gone` is
// called when it is not. For a window that was hidden, perhaps by being
// destroyed.
void CheckXWindow();

// Whether something other than the program can make the window full
// screen: on X a window manager that says it does (_NET_SUPPORTED names
// _NET_WM_STATE_FULLSCREEN, and its check window is there); on other video
// drivers, always.
bool FullScreenIsTheWindowManagers(SDL_Window* window);

// Whether an X window manager runs, which frames the window and says how
// (SDL reads the frame once it has seen the window manager's word).
bool FramedByAnXWindowManager(SDL_Window* window);

// Nothing watched any more (the window is being closed by the program).
void StopWatchingXWindow();
