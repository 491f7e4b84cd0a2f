// Where the picture goes in the window: the largest whole scale that fits,
// centred, black around it.
#pragma once

struct PictureRect {
  int x, y, width, height;
  int scale;
};

inline constexpr int kDefaultScale = 3;

// The picture's place in an output of width x height pixels; scale 1 (and
// the picture cut off) when even that does not fit.
PictureRect PlacePicture(int output_width, int output_height);

// The first scale of a new window: the default, or the largest that fits in
// the display's usable area when the default does not.
int StartingScale(int usable_width, int usable_height);
