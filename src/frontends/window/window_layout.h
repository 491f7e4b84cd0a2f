// Where the picture goes in the window: the largest whole scale that fits,
// centred, black around it; and the scale a new window starts at.
#pragma once

#include "pc/pixels/screen_picture.h"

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

// On a room's device the room's sign is below the picture, as wide as it
// and this high in the picture's pixels (scaled with it).
inline constexpr int kSignHeight = 64;
// The height of what the window shows, in the picture's pixels.
constexpr int ShownHeight(bool with_sign) { return kPictureHeight + (with_sign ? kSignHeight : 0); }

// The picture's place in an output of width x height pixels, with room
// below it for the sign if asked; scale 1 (and the picture cut off) when
// even that does not fit.
PictureRect PlacePicture(int output_width, int output_height, bool with_sign = false);
// The sign's place below a picture placed with it.
PictureRect PlaceSign(const PictureRect& picture);

// The first scale of a new window: the default, or the largest at which the
// window (with the sign if asked) and its frame fit in the display's
// usable area when the default does not.
int StartingScale(int usable_width, int usable_height, const WindowFrame& frame, bool with_sign = false);
