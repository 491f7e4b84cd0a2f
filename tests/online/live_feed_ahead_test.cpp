// A device running ahead of the relay, on a real-time machine of fake parts
// with a fake relay: the bundles of a recorded game come late, some of its
// keys are this device's own (typed in their tick, or a tick early and
// placed later), and the device guesses wrong and goes back. Whatever it
// guessed, the hashes it sends, its last screen and the settings file are
// those of the same bundles played behind the relay, and so is what it
// records.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "online/device/live_feed.h"
#include "online/protocol/net_messages.h"
#include "online/step_text.h"
#include "pc/clock/bios_clock.h"
#include "pc/input/stepped_input.h"
#include "pc/realtime/realtime_core.h"
#include "pc/realtime/realtime_machine.h"
#include "pc/recording/script_player.h"
#include "realtime/fake_parts.h"
#include "shell/program_records.h"
#include "shell/shell.h"
#include "support/temp_dir.h"

namespace {

const uint64_t kTickNs = TickEdgeNs(1);
constexpr uint64_t kNoonNs = 12ull * 3600 * 1000000000ull;

// The bundles of a recording: each tick's keys, one key a string.
std::map<uint64_t, std::vector<std::string>> BundlesOf(const std::string& name, uint64_t& ticks, uint32_t& start) {
  std::ifstream in(std::filesystem::path(GURDO_SOURCE_DIR) / "tests/sim/rollback" / name, std::ios::binary);
  Recording recording;
  int error_line = 0;
  std::string error;
  EXPECT_TRUE(ReadRecording(in, recording, error_line, error)) << name << ":" << error_line << ": " << error;
  std::map<uint64_t, std::vector<std::string>> bundles;
  ticks = 0;
  for (const IdleStep& step : recording.steps) {
    if (step.kind == IdleStep::kNextTick) ticks += step.ticks;
    if (step.kind != IdleStep::kKeys) continue;
    // A line of keys is one step; a bundle holds one key a word.
    for (size_t at = 0; at < step.keys.size();) {
      const size_t size = step.keys[at] == 0 ? 2 : 1;
      bundles[std::max<uint64_t>(ticks, 1)].push_back(step.keys.substr(at, size));
      at += size;
    }
  }
  start = recording.start_count;
  return bundles;
}

class Link : public DeviceLink {
 public:
  void Send(const std::string& message) override { sent.push_back(message); }
  std::vector<std::string> sent;
};

// The fake relay: tick T's bundle leaves it at T's edge and comes one way
// later; a ping is answered a round trip later.
struct Relay {
  uint64_t one_way_ns = 0;
  std::map<uint64_t, std::vector<std::string>> bundles;
  uint64_t last_tick = 0;
  std::multimap<uint64_t, std::string> coming;  // arrival time -> message

  void Schedule() {
    for (uint64_t tick = 1; tick <= last_tick; ++tick) {
      const auto found = bundles.find(tick);
      coming.emplace(TickEdgeNs(tick) + one_way_ns,
                     FormatRelayMessage(RelayMessage::Tick(tick, found == bundles.end() ? std::vector<std::string>()
                                                                                        : found->second)));
    }
  }
  uint64_t NextArrivalNs() const { return coming.empty() ? UINT64_MAX : coming.begin()->first; }
};

// Parts whose sleeps end at the relay's next arrival, handing the feed what
// came by then.
struct RoomParts : FakeParts {
  LiveFeed* feed = nullptr;
  Relay* relay = nullptr;
  uint64_t start_ns = 0;
  std::function<void()> each_wake;

  void SleepUntil(uint64_t wake_ns) override {
    const uint64_t arrival = relay->NextArrivalNs() == UINT64_MAX ? UINT64_MAX : start_ns + relay->NextArrivalNs();
    time.now_ns = std::max(time.now_ns, std::min(wake_ns, arrival));
    while (!relay->coming.empty() && start_ns + relay->coming.begin()->first <= time.now_ns) {
      feed->Receive(relay->coming.begin()->second, static_cast<int64_t>(time.now_ns));
      relay->coming.erase(relay->coming.begin());
    }
    if (each_wake) each_wake();
  }
  bool WokenByArrivals() const override { return true; }
};

class RoomMachine : public RealTimeMachine, public MomentRewinder {
 public:
  RoomMachine(RoomParts& parts, SteppedInput& stepped, LiveFeed& feed)
      : RealTimeMachine(core_), core_(parts.Parts(), kDesktopBusyTurn, &stepped), feed_(feed) {}
  void AtIdlePoint(RealTimeMachine& machine) override { feed_.AtIdlePoint(machine); }

 private:
  RealTimeCore core_;
  LiveFeed& feed_;
};

// How this device's own keys are typed, if at all.
enum class OwnKeys {
  kNone,      // every key is another seat's
  kInTick,    // typed just before its tick is played, placed there at once
  kTickEarly,  // typed a tick early, its answer (the tick after) once that tick's bundle is in
  kAllInTick   // every key of every bundle, typed as kInTick while the device runs ahead
};

struct RunResult {
  std::vector<std::string> hashes;  // the `hash` messages, in order
  std::vector<uint8_t> screen;      // at the end
  std::string settings_file;
  std::string recorded;  // the steps the device recorded
  uint64_t rollbacks = 0;
  uint64_t own_keys_typed = 0;
  uint64_t most_ahead = 0;
};

RunResult PlayRoom(const std::string& name, bool ahead, uint64_t one_way_ticks, OwnKeys own) {
  ScopedTempDir dir;
  uint64_t ticks = 0;
  uint32_t start = 0;
  Relay relay;
  relay.bundles = BundlesOf(name, ticks, start);
  relay.last_tick = ticks + 200;  // the program leaves by its menu before
  relay.one_way_ns = one_way_ticks * kTickNs;
  relay.Schedule();

  Link link;
  LiveFeed feed(start, 2, link);
  feed.RunAhead(ahead);
  StepText recording;
  feed.RecordTo(&recording);
  SteppedInput stepped(feed, &recording, true);
  RoomParts parts;
  parts.time.now_ns = parts.start_ns = 7 * kTickNs;
  parts.time.time_of_day_ns = kNoonNs;
  parts.feed = &feed;
  parts.relay = &relay;
  RoomMachine machine(parts, stepped, feed);
  machine.RewindWith(&machine);
  feed.WatchScreen(machine.ScreenMemory());

  // Own keys: the first key of every third bundle in a game, typed by this
  // device at the idle point before (or a tick before) its tick is played,
  // while the relay has not sent it yet.
  RunResult result;
  std::map<uint64_t, bool> typed;
  size_t answered = 0;
  std::multimap<uint64_t, std::string> late_answers;  // tick whose bundle brings it -> answer
  parts.each_wake = [&] {
    // Pings answered a round trip on.
    for (; answered < link.sent.size(); ++answered) {
      const std::string& sent = link.sent[answered];
      if (sent.rfind("ping ", 0) == 0) {
        relay.coming.emplace(parts.time.now_ns - parts.start_ns + 2 * relay.one_way_ns,
                             "pong " + sent.substr(5) + " 0");
      }
    }
    if (own == OwnKeys::kNone || !feed.Ahead()) return;
    const uint64_t early = own == OwnKeys::kTickEarly ? 1 : 0;
    const uint64_t tick = feed.PlayedTicks() + 1 + early;
    const auto bundle = relay.bundles.find(tick);
    const bool all = own == OwnKeys::kAllInTick;
    if (bundle == relay.bundles.end() || (!all && tick % 3 != 0) || typed[tick] || feed.NewestTick() >= tick - early) {
      return;
    }
    typed[tick] = true;
    const std::string answer = FormatRelayMessage(RelayMessage::Placed(tick));
    for (const std::string& key : bundle->second) {
      ++result.own_keys_typed;
      feed.KeyTyped(key);
      if (own != OwnKeys::kTickEarly) feed.Receive(answer, static_cast<int64_t>(parts.time.now_ns));
      if (!all) break;
    }
    if (own == OwnKeys::kTickEarly) {
      // Answered just before the bundle of the tick it was typed for.
      relay.coming.emplace(TickEdgeNs(tick - 1) + relay.one_way_ns - 1, answer);
    }
  };

  try {
    machine.StartOnFiber(RunProgram, TheProgramMemory());
    while (machine.RunToIdle()) machine.PassIdlePoint();
    ADD_FAILURE() << "the program ended without its exit";
  } catch (const CoreExited&) {
  }
  for (const std::string& message : link.sent) {
    if (message.rfind("hash ", 0) == 0) result.hashes.push_back(message);
  }
  result.screen.assign(machine.ScreenMemory(), machine.ScreenMemory() + kScreenBytes);
  std::ifstream file("gurdo.cfg", std::ios::binary);
  result.settings_file.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  result.recorded = recording.text;
  result.rollbacks = feed.Rollbacks();
  result.most_ahead = feed.MostTicksAhead();
  return result;
}

TEST(RunningAhead, WhateverTheDeviceGuessedTheRoomsTicksAreAsPlayedBehindTheRelay) {
  struct Case {
    const char* what;
    uint64_t one_way_ticks;
    OwnKeys own;
  };
  const Case cases[] = {
      {"the others' keys come four ticks late", 4, OwnKeys::kNone},
      {"own keys at once in their tick, the rest late", 4, OwnKeys::kInTick},
      {"own keys typed a tick early, placed a tick on", 3, OwnKeys::kTickEarly},
      {"a link of no delay", 0, OwnKeys::kInTick},
      {"every key own, to the program's end", 3, OwnKeys::kAllInTick},
  };
  for (const char* name : {"two_players.script", "four_players.script"}) {
    const RunResult behind = PlayRoom(name, false, 4, OwnKeys::kNone);
    ASSERT_GT(behind.hashes.size(), 20u) << name;
    ASSERT_FALSE(behind.settings_file.empty()) << name;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name) + ": " + c.what);
      const RunResult ahead = PlayRoom(name, true, c.one_way_ticks, c.own);
      EXPECT_EQ(ahead.hashes, behind.hashes);
      EXPECT_EQ(ahead.screen, behind.screen);
      EXPECT_EQ(ahead.settings_file, behind.settings_file);
      EXPECT_EQ(ahead.recorded, behind.recorded);
      if (c.own != OwnKeys::kNone) {
        EXPECT_GT(ahead.own_keys_typed, 5u) << "own keys typed in the game";
      }
      if (c.one_way_ticks > 0 && c.own != OwnKeys::kAllInTick) {
        EXPECT_GT(ahead.rollbacks, 5u) << "the others' keys come after their tick was played";
      }
      if (c.one_way_ticks > 0) {
        EXPECT_GE(ahead.most_ahead, c.one_way_ticks) << "the device runs ahead of what came by the link's delay";
        EXPECT_LE(ahead.most_ahead, LiveFeed::kMostAheadTicks);
      }
    }
  }
}

}  // namespace
