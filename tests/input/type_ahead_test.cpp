// The type-ahead buffer: keys come out in order, a key that does not fit
// is dropped whole, and flushing empties it.
#include <gtest/gtest.h>

#include <vector>

#include "pc/input/type_ahead.h"

namespace {

std::vector<int> TakeAll(TypeAhead& buffer) {
  std::vector<int> bytes;
  uint8_t byte = 0;
  while (buffer.Take(byte)) bytes.push_back(byte);
  return bytes;
}

TEST(TypeAhead, KeysInOrderAcrossTheRingsEnd) {
  TypeAhead buffer;
  const uint8_t up[] = {0, 72};
  const uint8_t a[] = {'a'};
  // Fill and drain a few times so that keys wrap round the ring.
  for (int round = 0; round < 3 * TypeAhead::kBytes; ++round) {
    buffer.Store(a, 1);
    buffer.Store(up, 2);
    ASSERT_EQ(TakeAll(buffer), (std::vector<int>{'a', 0, 72})) << "round " << round;
  }
}

TEST(TypeAhead, AKeyThatDoesNotFitIsDroppedWhole) {
  TypeAhead buffer;
  const uint8_t x[] = {'x'};
  const uint8_t down[] = {0, 80};
  for (int i = 0; i < TypeAhead::kBytes - 1; ++i) buffer.Store(x, 1);
  EXPECT_EQ(buffer.Room(), 1);
  buffer.Store(down, 2);  // one byte free: neither half goes in
  buffer.Store(x, 1);     // this one fits
  buffer.Store(x, 1);     // full
  EXPECT_EQ(buffer.Room(), 0);
  const std::vector<int> bytes = TakeAll(buffer);
  EXPECT_EQ(bytes, std::vector<int>(TypeAhead::kBytes, 'x'));
}

TEST(TypeAhead, ClearEmptiesAndEmptyReadsNothing) {
  TypeAhead buffer;
  uint8_t byte = 99;
  EXPECT_FALSE(buffer.Take(byte));
  EXPECT_EQ(byte, 99);
  const uint8_t keys[] = {'q', 'w'};
  buffer.Store(keys, 2);
  buffer.Clear();
  EXPECT_TRUE(buffer.Empty());
  EXPECT_FALSE(buffer.Take(byte));
  buffer.Store(keys, 1);
  EXPECT_EQ(TakeAll(buffer), std::vector<int>{'q'});
}

}  // namespace
