// The joins from one address: so many at once, so many attempts a minute,
// and the addresses that stop coming let go of in time.
#include "online/room/join_limiter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint64_t kSecondNs = 1000000000;

TEST(JoinLimiterTest, AnAddressHasSoManyConnectionsAtOnceAndSoManyAttemptsAMinute) {
  JoinLimiter joins(2, 3);
  uint64_t now = 100 * kSecondNs;
  EXPECT_TRUE(joins.TryJoin("10.0.0.1", now));
  EXPECT_TRUE(joins.TryJoin("10.0.0.1", now));
  EXPECT_FALSE(joins.TryJoin("10.0.0.1", now));  // two open
  EXPECT_TRUE(joins.TryJoin("10.0.0.2", now));   // another address counts apart
  joins.Left("10.0.0.1");
  EXPECT_TRUE(joins.TryJoin("10.0.0.1", now));
  joins.Left("10.0.0.1");
  EXPECT_FALSE(joins.TryJoin("10.0.0.1", now));  // three attempts this minute
  now += 60 * kSecondNs;
  EXPECT_TRUE(joins.TryJoin("10.0.0.1", now));
}

TEST(JoinLimiterTest, AddressesSeenNoMoreAreForgottenAfterAMinute) {
  JoinLimiter joins(8, 30);
  const uint64_t start = 100 * kSecondNs;
  // Many addresses, each one refused attempt (a wrong code): nothing open.
  for (int n = 0; n < 1000; ++n) {
    const std::string address = "10.0." + std::to_string(n / 250) + "." + std::to_string(n % 250);
    ASSERT_TRUE(joins.TryJoin(address, start));
    joins.Left(address);
  }
  ASSERT_TRUE(joins.TryJoin("10.9.9.9", start));  // still connected
  joins.Forget(start + 30 * kSecondNs);
  EXPECT_EQ(joins.Addresses(), 1001u);  // their minute is not over
  joins.Forget(start + 60 * kSecondNs);
  EXPECT_EQ(joins.Addresses(), 1u);
  joins.Left("10.9.9.9");
  joins.Forget(start + 61 * kSecondNs);
  EXPECT_EQ(joins.Addresses(), 0u);
}

}  // namespace
