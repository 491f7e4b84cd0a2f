// A device's jitter buffer with a fake link and a fake clock: ticks played
// a buffer behind the newest bundle, a backlog played at once, a stall that
// grows the buffer, a run with a tick to spare that shrinks it, the keys after their tick, the stop, and what the
// device sends (its keys, its screen's hashes, the host's game seats).
#include <gtest/gtest.h>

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

TEST(LiveFeed, SteadyBundlesArePlayedABufferBehind) {
  FakeLink link;
  LiveFeed feed(100, 2, link);
  // A bundle every tick: each is played when the next is in too, one a tick.
  const std::string steps = Arrive(feed, {{"tick 1"}, {"tick 2 q"}, {"tick 3"}, {"tick 4 a b"}, {"tick 5"}, {}});
  EXPECT_EQ(steps, "|t|t[q]|t|t[a][b]|t|");
  EXPECT_EQ(feed.PlayedTicks(), 5u);
  EXPECT_EQ(feed.JitterTicks(), LiveFeed::kFirstJitterTicks);
}

TEST(LiveFeed, ABacklogIsPlayedAtOnceDownToTheBuffer) {
  FakeLink link;
  LiveFeed feed(100, 0, link);
  // A spectator joining late: the log so far in one go, down to where the
  // buffer holds the next tick's bundles only, then one a tick.
  const std::string steps =
      Arrive(feed, {{"tick 3 x", "tick 10"}, {"tick 11"}, {"tick 12"}, {}, {}});
  EXPECT_EQ(steps, "ttt[x]tttttt|t|t|t||");
  EXPECT_EQ(feed.PlayedTicks(), 12u);
  EXPECT_EQ(feed.NewestTick(), 12u);
}

TEST(LiveFeed, AStallGrowsTheBufferAndFillsItBeforeGoingOn) {
  FakeLink link;
  LiveFeed feed(100, 2, link);
  // Ticks 1 to 3, then nothing for two ticks, then 4 to 7 together.
  const std::string steps = Arrive(
      feed, {{"tick 1"}, {"tick 2"}, {"tick 3"}, {}, {}, {"tick 4", "tick 5", "tick 6", "tick 7"}, {"tick 8"}, {"tick 9"}, {}});
  EXPECT_EQ(steps, "|t|t|t||tt|t|t|t|");
  EXPECT_EQ(feed.JitterTicks(), LiveFeed::kFirstJitterTicks + 1);
  EXPECT_EQ(feed.PlayedTicks(), 8u);
}

// Bundles 1 to `first_ticks` one a real tick, then a gap of `gap_ticks`
// real ticks, then the rest one a real tick again, `then_ticks` of them.
std::vector<std::vector<std::string>> ArrivalsWithAGap(int first_ticks, int gap_ticks, int then_ticks) {
  std::vector<std::vector<std::string>> arrivals;
  int tick = 0;
  for (int i = 0; i < first_ticks; ++i) arrivals.push_back({"tick " + std::to_string(++tick)});
  for (int i = 0; i < gap_ticks; ++i) arrivals.push_back({});
  // What the gap held comes all at once at its end.
  std::vector<std::string> burst;
  for (int i = 0; i < gap_ticks; ++i) burst.push_back("tick " + std::to_string(++tick));
  if (!burst.empty()) arrivals.push_back(burst);
  for (int i = 0; i < then_ticks; ++i) arrivals.push_back({"tick " + std::to_string(++tick)});
  return arrivals;
}

TEST(LiveFeed, OnlyAStallABiggerBufferWouldHaveCoveredGrowsIt) {
  struct Case {
    int gap_ticks;
    uint64_t jitter_ticks_after;
  };
  const Case cases[] = {
      // A bundle a tick late is what the buffer is for.
      {1, LiveFeed::kFirstJitterTicks},
      {2, LiveFeed::kFirstJitterTicks + 1},
      {3, LiveFeed::kFirstJitterTicks + 1},
      // A lost packet sent again: a long freeze, after which the buffer is
      // as it was.
      {6, LiveFeed::kFirstJitterTicks},
  };
  for (const Case& c : cases) {
    FakeLink link;
    LiveFeed feed(100, 2, link);
    Arrive(feed, ArrivalsWithAGap(5, c.gap_ticks, 5));
    EXPECT_EQ(feed.JitterTicks(), c.jitter_ticks_after) << "a gap of " << c.gap_ticks;
  }
}

TEST(LiveFeed, TheBufferShrinksBackAfterARunWithATickToSpare) {
  FakeLink link;
  LiveFeed feed(100, 2, link);
  const auto run = static_cast<int>(LiveFeed::kShrinkAfterTicks);
  // A stall grows the buffer by a tick; the steady run after it has the
  // next tick's bundle in at every tick played, so the buffer shrinks back
  // by that tick: once, the tick after played at once with the one due.
  const std::string steps = Arrive(feed, ArrivalsWithAGap(5, 2, 3 * run));
  EXPECT_EQ(feed.JitterTicks(), LiveFeed::kFirstJitterTicks);
  const size_t twice = steps.find("|tt|");
  EXPECT_NE(twice, std::string::npos) << steps;
  EXPECT_EQ(twice, steps.rfind("|tt|")) << steps;
  // As far behind the newest bundle as at the start.
  EXPECT_EQ(feed.NewestTick() - feed.PlayedTicks(), LiveFeed::kFirstJitterTicks - 1);
}

TEST(LiveFeed, ATickWithoutItsNextBundleInStartsTheRunAgain) {
  FakeLink link;
  LiveFeed feed(100, 2, link);
  const auto run = static_cast<int>(LiveFeed::kShrinkAfterTicks);
  // Grown by a stall; then, before the run is long enough, a bundle comes
  // two ticks late (with the next two), so that its tick is played with
  // nothing to spare: the run starts again, and the buffer keeps its tick.
  std::vector<std::vector<std::string>> arrivals = ArrivalsWithAGap(5, 2, run - 3);
  int tick = 5 + 2 + run - 3;
  arrivals.push_back({});
  arrivals.push_back({});
  arrivals.push_back({"tick " + std::to_string(tick + 1), "tick " + std::to_string(tick + 2),
                      "tick " + std::to_string(tick + 3)});
  tick += 3;
  for (int i = 0; i < run - 3; ++i) arrivals.push_back({"tick " + std::to_string(++tick)});
  Arrive(feed, arrivals);
  EXPECT_EQ(feed.JitterTicks(), LiveFeed::kFirstJitterTicks + 1);
}

TEST(LiveFeed, AStopPlaysWhatCameThenEndsTheRunWithItsReason) {
  FakeLink link;
  LiveFeed feed(100, 3, link);
  EXPECT_EQ(Arrive(feed, {{"tick 1", "tick 2 q", "tick 3"}, {"tick 4", "stop 4 the host left", "tick 5"}, {}, {}}),
            "tt[q]|t|t!|!|");
  EXPECT_EQ(feed.StopReason(), "the host left");
  EXPECT_EQ(feed.End(0), kGameStoppedExitCode);
}

TEST(LiveFeed, AProgramThatEndsByItselfKeepsItsExitCode) {
  FakeLink link;
  LiveFeed feed(100, 3, link);
  feed.Receive("tick 1");
  EXPECT_EQ(StepsAt(feed, 0), "");
  feed.Receive("stop 1 the host left");
  EXPECT_EQ(feed.End(1), 1);
}

TEST(LiveFeed, ALostConnectionEndsAfterTheLastBundle) {
  FakeLink link;
  LiveFeed feed(100, 2, link);
  Arrive(feed, {{"tick 1", "tick 2"}});
  feed.ConnectionLost("the connection to the relay was lost");
  EXPECT_EQ(StepsAt(feed, 5), "t!");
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
  feed.Receive("tick 1 z");
  feed.Receive("tick 2 a b");
  // Tick 1 and its key at once, then tick 2 waits for the local clock.
  std::string steps;
  for (int i = 0; i < 4; ++i) {
    const IdleStep step = input.Take(0, 15);
    steps += step.kind == IdleStep::kNextTick ? "t" : step.kind == IdleStep::kKeys ? "[" + step.keys + "]" : ".";
  }
  EXPECT_EQ(steps, "t[z]..");
  EXPECT_EQ(log.text, "begin 4321;t[z]");
  EXPECT_EQ(link.sent, (std::vector<std::string>{"key z"}));
  EXPECT_EQ(input.ElapsedTicks(), 1u);
}

}  // namespace
