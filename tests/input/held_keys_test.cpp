// Held keys repeat as the PC keyboard repeats them, each holder on its own.
#include "pc/input/held_keys.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t kStart = 1000;

TEST(HeldKeys, RepeatAfterTheDelayThenAtTheRate) {
  HeldKeys held;
  EXPECT_EQ(held.NextRepeatNs(), UINT64_MAX);
  held.Press(7, "c", kStart);
  EXPECT_EQ(held.NextRepeatNs(), kStart + HeldKeys::kRepeatDelayNs);
  EXPECT_EQ(held.TakeDueRepeats(kStart + HeldKeys::kRepeatDelayNs - 1), "");
  EXPECT_EQ(held.TakeDueRepeats(kStart + HeldKeys::kRepeatDelayNs), "c");
  EXPECT_EQ(held.NextRepeatNs(), kStart + HeldKeys::kRepeatDelayNs + HeldKeys::kRepeatPeriodNs);
  // A wake long after: one repeat, not the missed ones, and the next a
  // period on.
  const uint64_t late = kStart + 10 * HeldKeys::kRepeatDelayNs;
  EXPECT_EQ(held.TakeDueRepeats(late), "c");
  EXPECT_EQ(held.NextRepeatNs(), late + HeldKeys::kRepeatPeriodNs);
  EXPECT_TRUE(held.Release(7));
  EXPECT_FALSE(held.Release(7));
  EXPECT_EQ(held.TakeDueRepeats(late * 2), "");
}

TEST(HeldKeys, HoldersRepeatInTheOrderTheyFallDue) {
  HeldKeys held;
  held.Press(1, "v", kStart + 5);
  held.Press(2, "b", kStart);
  EXPECT_EQ(held.TakeDueRepeats(kStart + HeldKeys::kRepeatDelayNs + 5), "bv");
  // Pressing again with the same holder replaces what it held.
  held.Press(1, "n", kStart);
  EXPECT_TRUE(held.Release(2));
  EXPECT_EQ(held.TakeDueRepeats(kStart + HeldKeys::kRepeatDelayNs), "n");
}

}  // namespace
