// Numbers right-aligned in a field: padded on the left, never cut.
#include "console/number_field.h"

#include <gtest/gtest.h>

TEST(NumberFieldTest, RightAlignedPadsToTheWidthAndNeverCuts) {
  struct Case {
    int32_t value;
    int width;
    const char* text;
  };
  // A sign takes one place of the width, so -5 in 6 gets four spaces. The lowest int32_t is
  // spelled as a subtraction because 2147483648 does not fit a 32-bit int.
  const Case cases[] = {
      {0, 6, "     0"},       {120, 8, "     120"},     {-5, 6, "    -5"},
      {123456, 6, "123456"},  {1234567, 6, "1234567"},  {-2147483647 - 1, 6, "-2147483648"},
      {7, 1, "7"},            {42, 0, "42"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RightAligned(c.value, c.width), c.text) << c.value << " in " << c.width;
  }
}
