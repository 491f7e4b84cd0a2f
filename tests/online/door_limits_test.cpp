// The limits every thread of the relay shares: rooms in all, whether named
// or made by /new, the rooms one address hosts, and what a room let go
// gives back.
#include <gtest/gtest.h>

#include "online/room/door_limits.h"

namespace {

TEST(DoorLimitsTest, RoomsInAllAndByHostAreCountedAcrossNamedAndNewRoomsAndGivenBack) {
  DoorLimitOptions options;
  options.max_rooms = 3;
  options.new_rooms_per_address = 1;
  DoorLimits limits(options);
  EXPECT_TRUE(limits.TakeNamedRoom());
  EXPECT_TRUE(limits.TakeNewRoom("10.0.0.1", 0));
  // One address hosts one room; a join asking for another is refused.
  EXPECT_FALSE(limits.TakeNewRoom("10.0.0.1", 0));
  EXPECT_EQ(limits.TryJoin("10.0.0.1", DoorLimits::kNewRoom, false, 0), "hosts its most rooms");
  EXPECT_TRUE(limits.TakeNewRoom("10.0.0.2", 0));
  EXPECT_EQ(limits.Rooms(), 3);
  EXPECT_FALSE(limits.TakeNamedRoom());
  EXPECT_EQ(limits.TryJoin("10.0.0.3", DoorLimits::kNewRoom, false, 0), "the relay has its most rooms");
  // The first host's room let go: it may host again.
  limits.RoomGone("10.0.0.1");
  EXPECT_EQ(limits.TryJoin("10.0.0.1", DoorLimits::kNewRoom, false, 0), "");
  EXPECT_TRUE(limits.TakeNewRoom("10.0.0.1", 0));
}

TEST(DoorLimitsTest, AWrongCodeGivesBackItsJoinButCountsAsFailed) {
  DoorLimitOptions options;
  options.joins_at_once_per_address = 1;
  options.failed_joins_per_minute = 2;
  DoorLimits limits(options);
  EXPECT_EQ(limits.TryJoin("10.0.0.1", DoorLimits::kCode, false, 0), "no room of that code");
  // Its join was given back: the address may join a room at once.
  EXPECT_EQ(limits.TryJoin("10.0.0.1", DoorLimits::kCode, true, 0), "");
  EXPECT_EQ(limits.TryJoin("10.0.0.1", DoorLimits::kCode, true, 0), "too many joins from one address");
  limits.Left("10.0.0.1");
  EXPECT_EQ(limits.TryJoin("10.0.0.2", DoorLimits::kCode, false, 0), "no room of that code");
  // Two failed in the minute: no code is tried, the right one neither.
  EXPECT_EQ(limits.TryJoin("10.0.0.3", DoorLimits::kCode, true, 0), "too many failed joins this minute");
}

}  // namespace
