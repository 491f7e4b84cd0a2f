// Where the picture goes in the window: the largest whole scale that fits,
// centred, black around it; and the scale a new window starts at.
#pragma once

struct PictureRect {
  int x, y, width, height;
  int scale;
};

inline constexpr int kDefaultScale = 3;

// The window manager's frame around a window: title bar and borders.
struct WindowFrame {
  int top, left, bottom, right;
};

// What a frame is taken to be before the window manager has said: a title
// bar as tall as the tallest usual ones, thin borders.
inline constexpr WindowFrame kFrameAllowance{40, 4, 4, 4};

// The picture's place in an output of width x height pixels; scale 1 (and
// the picture cut off) when even that does not fit.
PictureRect PlacePicture(int output_width, int output_height);

// The first scale of a new window: the default, or the largest at which the
// window and its frame fit in the display's usable area when the default
// does not.
int StartingScale(int usable_width, int usable_height, const WindowFrame& frame);
