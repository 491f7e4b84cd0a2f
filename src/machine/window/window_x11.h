// The X window behind SDL's, watched: Xlib's own handlers would print its
// error and exit when the window is destroyed from outside or the display
// goes away; here that ends the program as closing the window does.
#pragma once

#include <SDL.h>

// From now on `gone` (which does not return) is called when the X window
// behind `window` turns out destroyed by another client, or the connection
// to the X server is lost. Nothing on another video driver.
void WatchXWindow(SDL_Window* window, void (*gone)());

// Asks the X server whether the watched window is still there: `gone` is
// called when it is not. For a window that was hidden, perhaps by being
// destroyed.
void CheckXWindow();

// No window watched any more (it is being closed by the program itself).
void StopWatchingXWindow();
