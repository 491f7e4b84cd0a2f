// A device's own keys matched with the relay's answers: where each is
// expected before and after its answer, a dropped key, an answer that never
// comes, a new connection; and the round trip from pings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/device/own_keys.h"

namespace {

using Keys = std::vector<std::string>;

TEST(OwnKeys, EachKeyIsExpectedWhereItWasTypedUntilTheRelaySaysWhere) {
  OwnKeys keys;
  keys.ConfirmedUpTo(10);
  keys.Sent("a", 12);
  keys.Sent("b", 12);
  keys.Sent("c", 0);  // for the earliest bundle not in
  EXPECT_EQ(keys.For(12), (Keys{"a", "b"}));
  EXPECT_EQ(keys.For(11), (Keys{"c"}));
  // Answers come in the order sent: a stays, b goes a tick on, c is dropped.
  EXPECT_TRUE(keys.Placed(12));
  EXPECT_TRUE(keys.Placed(13));
  EXPECT_TRUE(keys.Placed(0));
  EXPECT_FALSE(keys.Placed(14)) << "no key waits for a fourth answer";
  EXPECT_EQ(keys.For(11), Keys{});
  EXPECT_EQ(keys.For(12), (Keys{"a"}));
  EXPECT_EQ(keys.For(13), (Keys{"b"}));
  // Once the bundles are in, the keys in them are theirs.
  keys.ConfirmedUpTo(12);
  EXPECT_EQ(keys.For(12), Keys{});
  EXPECT_EQ(keys.For(13), (Keys{"b"}));
}

TEST(OwnKeys, AKeyNotAnsweredMovesOnWithTheBundlesAndIsGivenUpInTheEnd) {
  OwnKeys keys;
  keys.Sent("a", 5);
  keys.ConfirmedUpTo(7);  // tick 5's bundle came without it: the relay had sent it
  EXPECT_EQ(keys.For(5), Keys{});
  EXPECT_EQ(keys.For(8), (Keys{"a"}));
  keys.ConfirmedUpTo(5 + OwnKeys::kAnswerGivenUpTicks);
  EXPECT_EQ(keys.For(6 + OwnKeys::kAnswerGivenUpTicks), (Keys{"a"}));
  keys.ConfirmedUpTo(6 + OwnKeys::kAnswerGivenUpTicks);
  EXPECT_EQ(keys.For(7 + OwnKeys::kAnswerGivenUpTicks), Keys{}) << "an answer that never came";
  EXPECT_FALSE(keys.Placed(50));
}

TEST(OwnKeys, ANewConnectionAnswersOnlyTheKeysSentOnIt) {
  OwnKeys keys;
  keys.Sent("a", 3);
  keys.Sent("b", 3);
  EXPECT_TRUE(keys.Placed(3));
  keys.ForgetUnanswered();
  keys.Sent("c", 4);
  EXPECT_TRUE(keys.Placed(4));
  EXPECT_EQ(keys.For(3), (Keys{"a"}));
  EXPECT_EQ(keys.For(4), (Keys{"c"}));
}

TEST(RoundTrip, APingASecondAndTheShortestOfTheAnswers) {
  constexpr int64_t kMs = 1000000;
  RoundTrip trip;
  EXPECT_EQ(trip.ShortestNs(), 0);
  const uint64_t first = trip.PingDue(1000 * kMs);
  EXPECT_NE(first, 0u);
  EXPECT_EQ(trip.PingDue(1500 * kMs), 0u) << "within the second";
  trip.Pong(first, 1080 * kMs);
  EXPECT_EQ(trip.ShortestNs(), 80 * kMs);
  const uint64_t second = trip.PingDue(2000 * kMs);
  const uint64_t third = trip.PingDue(3000 * kMs);
  trip.Pong(third, 3050 * kMs);  // the second's answer lost
  trip.Pong(second, 3100 * kMs);  // comes after the third's: no longer waited for
  trip.Pong(99, 3100 * kMs);      // never sent
  EXPECT_EQ(trip.ShortestNs(), 50 * kMs);
}

}  // namespace
