// Where the picture goes: the largest whole scale that fits, centred, and
// the first scale of a new window.
#include <gtest/gtest.h>

#include "frontends/window/window_layout.h"

namespace {

struct PlaceCase {
  int output_width, output_height;
  PictureRect place;
};

const PlaceCase kPlaceCases[] = {
    // output         x    y    width height scale
    {960, 768,     {0,   0,   960,  768,   3}},  // the first window: exactly scale 3
    {320, 256,     {0,   0,   320,  256,   1}},  // the smallest window
    {1920, 1080,   {320, 28,  1280, 1024,  4}},  // full HD: bars left and right
    {3840, 2160,   {640, 56,  2560, 2048,  8}},   // 4K: the height decides
    {700, 860,     {30,  174, 640,  512,   2}},  // tall: bars above and below
    {1100, 560,    {230, 24,  640,  512,   2}},  // wide
    {959, 767,     {159, 127, 640,  512,   2}},  // a pixel short of 3 is 2
    {641, 2000,    {0,   744, 640,  512,   2}},
    {200, 100,     {-60, -78, 320,  256,   1}},  // smaller than the picture: still scale 1
};

TEST(WindowLayout, LargestWholeScaleCentred) {
  for (const PlaceCase& c : kPlaceCases) {
    SCOPED_TRACE(testing::Message() << c.output_width << "x" << c.output_height);
    const PictureRect place = PlacePicture(c.output_width, c.output_height);
    EXPECT_EQ(place.scale, c.place.scale);
    EXPECT_EQ(place.width, c.place.width);
    EXPECT_EQ(place.height, c.place.height);
    EXPECT_EQ(place.x, c.place.x);
    EXPECT_EQ(place.y, c.place.y);
  }
}

// The window and its frame fit the usable area: a laptop's 768 rows hold
// scale 3 only without a frame.
TEST(WindowLayout, StartingScaleThreeOrTheLargestThatFitsWithItsFrame) {
  constexpr WindowFrame kNoFrame{0, 0, 0, 0};
  constexpr WindowFrame kTitleBar{24, 1, 4, 1};  // a typical window manager's
  const struct {
    int usable_width, usable_height;
    WindowFrame frame;
    int scale;
  } cases[] = {
      // usable      frame             scale
      {1920, 1050,   kFrameAllowance,  3},  // full HD less a panel
      {3840, 2100,   kFrameAllowance,  3},  // never more than the default
      {1366, 768,    kFrameAllowance,  2},  // a laptop, frame not yet known
      {1366, 768,    kTitleBar,        2},
      {1366, 768,    kNoFrame,         3},  // no window manager: exactly scale 3
      {1366, 740,    kNoFrame,         2},  // a panel
      {1280, 800,    kFrameAllowance,  2},
      {1280, 800,    kTitleBar,        3},  // 768 + 28 rows fit in 800
      {1280, 800,    {40, 0, 0, 0},    2},  // a tall title bar does not
      {962, 1000,    {0, 1, 0, 1},     3},
      {961, 1000,    {0, 1, 0, 1},     2},  // a pixel short across
      {800, 600,     kFrameAllowance,  2},
      {500, 400,     kFrameAllowance,  1},
      {300, 200,     kFrameAllowance,  1},  // smaller than scale 1: still 1
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StartingScale(c.usable_width, c.usable_height, c.frame), c.scale)
        << c.usable_width << "x" << c.usable_height << " frame top " << c.frame.top;
  }
}

}  // namespace
