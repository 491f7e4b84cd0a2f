// A device's jitter buffer with a fake link and a fake clock, as tables of
// arrivals: each bundle played as it comes on a clean link, a backlog at
// once, lateness that grows the buffer and runs that shrink it, the phase
// following the arrivals, empty ticks in one step for a program that waits
// for keys; the keys after their tick, the stop, and what the device sends
// (its keys, its screen's hashes, the host's game seats).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "online/device/live_feed.h"
#include "online/step_text.h"
#include "pc/input/stepped_input.h"
#include "pc/machine.h"
#include "pc/sim/sim_script.h"
#include "support/run_sim.h"
#include "support/temp_dir.h"

namespace {

class FakeLink : public DeviceLink {
 public:
  void Send(const std::string& message) override { sent.push_back(message); }
  std::vector<std::string> sent;
};

constexpr uint64_t kMs = 1000000;
const uint64_t kTickNs = TickEdgeNs(1);

// At each real tick the bundles that come (each `tick N` up to), then the
// steps taken; the steps of every real tick, split by '|'.
std::string Arrive(LiveFeed& feed, const std::vector<std::vector<std::string>>& arrivals) {
  std::string all;
  for (size_t real = 0; real < arrivals.size(); ++real) {
    for (const std::string& message : arrivals[real]) feed.Receive(message);
    all += StepsAt(feed, real) + "|";
  }
  return all;
}

// A link's arrivals: bundle T of ticks 1 to `ticks` comes at T's place on
// the room's time line plus the link's lateness, plus late_ms[T] if given;
// bundles that come later than the one after them come with it (a stream).
struct Arrival {
  uint64_t at_ns;
  uint64_t tick;
};
std::vector<Arrival> LinkArrivals(int ticks, uint64_t lateness_ns, const std::vector<int>& late_ms = {}) {
  std::vector<Arrival> arrivals;
  for (int tick = 1; tick <= ticks; ++tick) {
    uint64_t at = TickEdgeNs(tick) + lateness_ns;
    if (static_cast<size_t>(tick) < late_ms.size()) at += static_cast<uint64_t>(late_ms[tick]) * kMs;
    arrivals.push_back({at, static_cast<uint64_t>(tick)});
  }
  for (size_t i = 1; i < arrivals.size(); ++i) arrivals[i].at_ns = std::max(arrivals[i].at_ns, arrivals[i - 1].at_ns);
  return arrivals;
}

// Plays the arrivals, the program woken at each and at every wake it asked
// for, each bundle given `keys` if its tick is in `keyed`; the step taken at
// each moment as "@MS:STEPS" (ms since the first arrival), moments with no
// step left out.
std::string PlayArrivals(LiveFeed& feed, const std::vector<Arrival>& arrivals, bool waits_for_keys = false,
                         const std::vector<uint64_t>& keyed = {}) {
  std::string all;
  const uint64_t start = arrivals.front().at_ns;
  uint64_t wake = UINT64_MAX;
  auto look = [&](uint64_t now) {
    std::string steps;
    for (int guard = 0; guard < 1000; ++guard) {
      const IdleStep step = feed.Take({now, waits_for_keys});
      if (step.kind == IdleStep::kSleep) {
        wake = step.wake_ns;
        break;
      }
      steps += StepLetters(step);
    }
    if (!steps.empty()) all += "@" + std::to_string((now - start) / kMs) + ":" + steps + " ";
  };
  for (size_t i = 0; i < arrivals.size(); ++i) {
    while (wake < arrivals[i].at_ns) look(wake);
    const bool has_key = std::find(keyed.begin(), keyed.end(), arrivals[i].tick) != keyed.end();
    feed.Receive("tick " + std::to_string(arrivals[i].tick) + (has_key ? " k" : ""));
    if (i + 1 < arrivals.size() && arrivals[i + 1].at_ns == arrivals[i].at_ns) continue;
    look(arrivals[i].at_ns);
  }
  while (wake != UINT64_MAX && wake < arrivals.back().at_ns + 100 * kTickNs) look(wake);
  return all;
}

TEST(LiveFeed, OnACleanLinkEachBundleIsPlayedAsSoonAsItComes) {
  FakeLink link;
  LiveFeed feed(100, 2, link);
  // Whatever the link's lateness against this device's clock, each tick is
  // played at its bundle's arrival, its keys right after it.
  EXPECT_EQ(PlayArrivals(feed, LinkArrivals(5, 123 * kMs + 7), false, {2, 4}),
            "@0:t @54:t[k] @109:t @164:t[k] @219:t ");
  EXPECT_EQ(feed.JitterTicks(), 0u);
}

TEST(LiveFeed, ABacklogIsPlayedAtOnce) {
  FakeLink link;
  LiveFeed feed(100, 0, link);
  // A spectator joining late: the log so far in one go, then the live
  // ticks as they come.
  const std::string steps = Arrive(feed, {{"tick 3 x", "tick 10"}, {"tick 11"}, {"tick 12"}, {}, {}});
  EXPECT_EQ(steps, "ttt[x]ttttttt|t|t|||");
  EXPECT_EQ(feed.PlayedTicks(), 12u);
}

TEST(LiveFeed, ABufferGrowsOnlyForALatenessItWouldHaveCovered) {
  struct Case {
    const char* link;
    std::vector<int> late_ms;  // by tick, on top of the link's own
    uint64_t jitter_ticks_after;
  };
  const std::vector<Case> cases = {
      {"clean", {}, 0},
      {"a few ms of scheduling", {0, 0, 3, 0, 5, 1, 0, 4, 0, 2, 0}, 0},
      {"one bundle 30 ms late", {0, 0, 0, 0, 30}, 1},
      {"one bundle 100 ms late", {0, 0, 0, 0, 100}, 1},
      {"two late bundles, 40 ms and then 40 ms on a buffer of one tick", {0, 0, 0, 40, 0, 0, 0, 0, 95}, 2},
      // A lost packet sent again: what follows it comes with it, and the
      // buffer stays as it was.
      {"a packet sent again 250 ms late", {0, 0, 0, 0, 250}, 0},
  };
  for (const Case& c : cases) {
    FakeLink link;
    LiveFeed feed(100, 2, link);
    PlayArrivals(feed, LinkArrivals(12, 40 * kMs, c.late_ms));
    EXPECT_EQ(feed.JitterTicks(), c.jitter_ticks_after) << c.link;
    EXPECT_EQ(feed.PlayedTicks(), 12u) << c.link;
  }
}

TEST(LiveFeed, ATickIsPlayedItsBufferAfterTheLinksLatenessFollowingTheArrivals) {
  FakeLink link;
  LiveFeed feed(100, 2, link);
  // Bundle 4 is 40 ms late: the buffer grows to a tick, so from tick 4 on
  // each tick is played a tick after its place plus the link's lateness
  // (the time its bundle came), not at a tick edge of this device's clock.
  EXPECT_EQ(PlayArrivals(feed, LinkArrivals(7, 31 * kMs, {0, 0, 0, 0, 40})),
            "@0:t @54:t @109:t @219:t @274:t @329:t @384:t ");
  EXPECT_EQ(feed.JitterTicks(), 1u);
}

TEST(LiveFeed, TheBufferShrinksAfterARunOfBundlesATickEarly) {
  const auto run = static_cast<int>(LiveFeed::kShrinkAfterTicks);
  struct Case {
    int ticks_after;  // steady bundles after the late one
    uint64_t jitter_ticks_after;
  };
  const Case cases[] = {{run - 1, 1}, {run + 1, 0}, {3 * run, 0}};
  for (const Case& c : cases) {
    FakeLink link;
    LiveFeed feed(100, 2, link);
    std::vector<int> late(6, 0);
    late[5] = 40;
    const std::string steps = PlayArrivals(feed, LinkArrivals(5 + c.ticks_after, 31 * kMs, late));
    EXPECT_EQ(feed.JitterTicks(), c.jitter_ticks_after) << c.ticks_after;
    EXPECT_EQ(feed.PlayedTicks(), static_cast<uint64_t>(5 + c.ticks_after)) << steps;
  }
}

TEST(LiveFeed, AProgramThatWaitsForKeysPlaysEmptyTicksInOneStep) {
  struct Case {
    std::vector<uint64_t> keyed;
    const char* steps;
  };
  const std::vector<Case> cases = {
      // A second's worth of empty ticks in one step, the rest left due.
      {{}, "@933:t18 "},
      // Up to a bundle with keys at once, its keys after it.
      {{5}, "@219:t5[k] @1208:t18 "},
      {{1, 2}, "@0:t[k] @54:t[k] @1043:t18 "},
  };
  for (const Case& c : cases) {
    FakeLink link;
    LiveFeed feed(100, 2, link);
    EXPECT_EQ(PlayArrivals(feed, LinkArrivals(25, 31 * kMs), true, c.keyed), c.steps);
  }
}

TEST(LiveFeed, TicksPlayedInOneStepAreHashedEachAsTheScreenShowsThem) {
  uint8_t screen[kScreenBytes] = {};
  FakeLink link;
  LiveFeed feed(100, 2, link);
  feed.WatchScreen(screen);
  PlayArrivals(feed, LinkArrivals(40, 31 * kMs), true);
  feed.Take({TickEdgeNs(1000), true});
  std::vector<std::string> hashes;
  for (const std::string& message : link.sent) {
    if (message.rfind("hash ", 0) == 0) hashes.push_back(message);
  }
  ASSERT_EQ(hashes.size(), 2u);
  EXPECT_EQ(hashes[0].substr(0, 8), "hash 18 ");
  EXPECT_EQ(hashes[1], "hash 36 " + hashes[0].substr(8));
}

// A program that waits for keys alone a second asks for ticks with keys
// only (and one a second), once; busy again, or after keys (when the
// relay sends every tick by itself), it is sent every tick.
TEST(LiveFeed, AProgramThatWaitsForKeysAloneAsksForFewerTicks) {
  const auto paces = [](const FakeLink& link) {
    std::vector<std::string> found;
    for (const std::string& message : link.sent) {
      if (message.rfind("pace ", 0) == 0) found.push_back(message);
    }
    return found;
  };
  FakeLink link;
  LiveFeed feed(100, 2, link);
  feed.Receive("tick 3");
  feed.Take({TickEdgeNs(3), true});
  feed.Take({TickEdgeNs(3) + LiveFeed::kQuietAfterNs - 1, true});
  EXPECT_TRUE(paces(link).empty()) << "not a second yet";
  feed.Take({TickEdgeNs(3) + LiveFeed::kQuietAfterNs, true});
  feed.Take({TickEdgeNs(3) + LiveFeed::kQuietAfterNs + 1, true});
  EXPECT_EQ(paces(link), std::vector<std::string>{"pace keyed 3"});
  // Busy: every tick again.
  feed.Take({TickEdgeNs(40), false});
  EXPECT_EQ(paces(link), (std::vector<std::string>{"pace keyed 3", "pace every"}));
  // Waiting again, then keys come: the relay sends every tick by itself,
  // and a second of waiting after them is asked for anew.
  const uint64_t again_ns = TickEdgeNs(40) + 1;
  feed.Take({again_ns, true});
  feed.Take({again_ns + LiveFeed::kQuietAfterNs, true});
  feed.Receive("tick 50 a");
  feed.Take({again_ns + LiveFeed::kQuietAfterNs + 1, true});
  feed.Take({again_ns + 2 * LiveFeed::kQuietAfterNs, true});
  EXPECT_EQ(paces(link), (std::vector<std::string>{"pace keyed 3", "pace every", "pace keyed 3"}));
  feed.Take({again_ns + 2 * LiveFeed::kQuietAfterNs + 1 + LiveFeed::kQuietAfterNs, true});
  EXPECT_EQ(paces(link).back(), "pace keyed 50");
}

TEST(LiveFeed, ATickInsideAStepIsHashedBeforeTheKeysAtItsEnd) {
  uint8_t screen[kScreenBytes] = {};
  FakeLink link;
  LiveFeed one_by_one(100, 2, link);
  one_by_one.WatchScreen(screen);
  PlayArrivals(one_by_one, LinkArrivals(18, 31 * kMs));
  const std::string hash_18 = link.sent.back();
  // Ticks 1 to 20 in one step, tick 20's key changing the screen: tick 18
  // is hashed as it was before, as a device playing tick by tick saw it.
  FakeLink step_link;
  LiveFeed in_one_step(100, 2, step_link);
  in_one_step.WatchScreen(screen);
  for (int tick = 1; tick <= 20; ++tick) in_one_step.Receive("tick " + std::to_string(tick) + (tick == 20 ? " k" : ""));
  EXPECT_EQ(StepLetters(in_one_step.Take({TickEdgeNs(20), true})), "t20");
  EXPECT_EQ(StepLetters(in_one_step.Take({TickEdgeNs(20), true})), "[k]");
  screen[7] = 'k';
  in_one_step.Take({TickEdgeNs(20), true});
  EXPECT_EQ(step_link.sent, (std::vector<std::string>{hash_18}));
}

TEST(LiveFeed, AStopPlaysWhatCameThenEndsTheRunWithItsReason) {
  FakeLink link;
  LiveFeed feed(100, 3, link);
  EXPECT_EQ(Arrive(feed, {{"tick 1", "tick 2 q", "tick 3"}, {"tick 4", "stop 4 the host left", "tick 5"}, {}, {}}),
            "tt[q]t|t!|!|!|");
  EXPECT_EQ(feed.StopReason(), "the host left");
  EXPECT_EQ(feed.End(0), kGameStoppedExitCode);
}

TEST(LiveFeed, AProgramThatEndsByItselfKeepsItsExitCode) {
  FakeLink link;
  LiveFeed feed(100, 3, link);
  feed.Receive("tick 1");
  EXPECT_EQ(StepsAt(feed, 0), "t");
  feed.Receive("stop 1 the host left");
  EXPECT_EQ(feed.End(1), 1);
}

TEST(LiveFeed, ALostConnectionEndsAfterTheLastBundle) {
  FakeLink link;
  LiveFeed feed(100, 2, link);
  EXPECT_EQ(Arrive(feed, {{"tick 1"}, {"tick 2"}}), "t|t|");
  feed.Receive("tick 3");
  feed.ConnectionLost("the connection to the relay was lost");
  EXPECT_EQ(StepsAt(feed, 2), "t!");
  EXPECT_EQ(feed.End(0), kGameStoppedExitCode);
}

TEST(LiveFeed, KeysTypedGoToTheRelayExceptAWatchers) {
  FakeLink link;
  LiveFeed player(100, 2, link);
  player.KeyTyped("c");
  player.KeyTyped(std::string("\0H", 2));
  LiveFeed watcher(100, 0, link);
  watcher.KeyTyped("c");
  EXPECT_EQ(link.sent, (std::vector<std::string>{"key c", "key {up}"}));
  // Nothing typed reaches the keyboard without the relay.
  EXPECT_EQ(StepsAt(player, 10), "");
}

TEST(LiveFeed, TheScreenIsHashedEveryEighteenTicksAndTheHostReportsItsGame) {
  // A two-player game's screen, from the simulated PC on its first run.
  ScopedTempDir fresh;
  const SimRun run = RunScript("type {right}{right}\\r\nwait 30\nraw\n");
  uint8_t screen[kScreenBytes] = {};
  ASSERT_TRUE(ScreenFromRawDump(run.out, screen));
  FakeLink link;
  LiveFeed host(100, 1, link);
  host.WatchScreen(screen);
  std::vector<std::vector<std::string>> arrivals;
  for (int tick = 1; tick <= 40; ++tick) arrivals.push_back({"tick " + std::to_string(tick)});
  arrivals.push_back({});
  Arrive(host, arrivals);
  ASSERT_EQ(link.sent.size(), 3u);
  EXPECT_EQ(link.sent[0], "game 2 QWAS RTDF U7J4 P/L*");
  EXPECT_EQ(link.sent[1].substr(0, 8), "hash 18 ");
  EXPECT_EQ(link.sent[2], "hash 36 " + link.sent[1].substr(8));  // the same screen
  screen[100] ^= 1;
  for (int tick = 41; tick <= 55; ++tick) host.Receive("tick " + std::to_string(tick));
  for (uint64_t real = 1000; real <= 1003; ++real) StepsAt(host, real);
  EXPECT_EQ(link.sent.back().substr(0, 8), "hash 54 ");
  EXPECT_NE(link.sent.back(), "hash 54 " + link.sent[1].substr(8));
}

// Live steps through the stepped input: the ticks and keys recorded as
// played, keys typed handed to the feed.
TEST(LiveFeed, TheSteppedInputPlaysAndRecordsTheFeed) {
  FakeLink link;
  LiveFeed feed(4321, 2, link);
  StepText log;
  SteppedInput input(feed, &log);
  EXPECT_TRUE(input.PlayingBack());
  EXPECT_EQ(input.StartCount(), 4321u);
  input.Begin(4321);
  input.KeyTyped("z");
  auto steps_at = [&](uint64_t real, bool waits_for_keys) {
    std::string steps;
    for (int i = 0; i < 4; ++i) {
      const IdleStep step = input.Take(real, 15, {RealTickNs(real), waits_for_keys});
      steps += step.kind == IdleStep::kSleep ? "." : StepLetters(step);
    }
    return steps;
  };
  // Ticks 1 and 2 and their keys as they come; ticks 3 to 5 for a program
  // that waits for keys, in one step with the key of tick 5, recorded tick
  // by tick.
  feed.Receive("tick 1 z");
  EXPECT_EQ(steps_at(1, false), "t[z]..");
  feed.Receive("tick 2 a b");
  EXPECT_EQ(steps_at(2, false), "t[a][b].");
  feed.Receive("tick 3");
  EXPECT_EQ(steps_at(3, true), "....");
  feed.Receive("tick 4");
  EXPECT_EQ(steps_at(4, true), "....");
  feed.Receive("tick 5 c");
  EXPECT_EQ(steps_at(5, true), "t3[c]..");
  EXPECT_EQ(log.text, "begin 4321;t[z]t[a][b]ttt[c]");
  EXPECT_EQ(link.sent, (std::vector<std::string>{"key z"}));
  EXPECT_EQ(input.ElapsedTicks(), 5u);
}

}  // namespace
