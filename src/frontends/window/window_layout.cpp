// Integer scaling and letterboxing of the 320x256 picture, and of the
// room's sign below it.
#include "frontends/window/window_layout.h"

#include <algorithm>

#include "pc/pixels/screen_picture.h"

namespace {
// Finds the whole scale at which both directions fit, never below 1, for placing the picture and
// for sizing a new window alike.
int LargestScale(int width, int height, bool with_sign) {
  return std::max(1, std::min(width / kPictureWidth, height / ShownHeight(with_sign)));
}
}  // namespace

PictureRect PlacePicture(int output_width, int output_height, bool with_sign) {
  const int scale = LargestScale(output_width, output_height, with_sign);
  const int width = kPictureWidth * scale;
  const int height = kPictureHeight * scale;
  // In 1000x800 without the sign the scale is 3, so 960x768 lands at 20, 16.
  return {(output_width - width) / 2, (output_height - ShownHeight(with_sign) * scale) / 2, width, height, scale};
}

PictureRect PlaceSign(const PictureRect& picture) {
  return {picture.x, picture.y + picture.height, picture.width, kSignHeight * picture.scale, picture.scale};
}

// The frame comes off first: 1366x768 less kFrameAllowance is 1358x724, which without the sign
// gives min(4, 2) = 2.
int StartingScale(int usable_width, int usable_height, const WindowFrame& frame, bool with_sign) {
  return std::min(kDefaultScale, LargestScale(usable_width - frame.left - frame.right,
                                              usable_height - frame.top - frame.bottom, with_sign));
}
