// Integer scaling and letterboxing of the 320x256 picture.
#include "frontends/window/window_layout.h"

#include <algorithm>

#include "pc/pixels/screen_picture.h"

namespace {
int LargestScale(int width, int height) {
  return std::max(1, std::min(width / kPictureWidth, height / kPictureHeight));
}
}  // namespace

PictureRect PlacePicture(int output_width, int output_height) {
  const int scale = LargestScale(output_width, output_height);
  const int width = kPictureWidth * scale;
  const int height = kPictureHeight * scale;
  return {(output_width - width) / 2, (output_height - height) / 2, width, height, scale};
}

int StartingScale(int usable_width, int usable_height, const WindowFrame& frame) {
  return std::min(kDefaultScale, LargestScale(usable_width - frame.left - frame.right,
                                              usable_height - frame.top - frame.bottom));
}
