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

TEST(WindowLayout, StartingScaleThreeOrTheLargestThatFits) {
  const struct {
    int usable_width, usable_height, scale;
  } cases[] = {
      {1920, 1050, 3}, {3840, 2100, 3}, {1024, 740, 2}, {960, 768, 3},
      {959, 768, 2},   {800, 600, 2},   {500, 400, 1}, {300, 200, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StartingScale(c.usable_width, c.usable_height), c.scale)
        << c.usable_width << "x" << c.usable_height;
  }
}

}  // namespace
