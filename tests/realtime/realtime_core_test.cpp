// The real-time core on fake parts: its clock follows the time source, keys
// reach the program and stamp the speaker, it sleeps until the right moment
// at idle points, steps a recorded or played run once per idle point, and
// ends in its order.
#include "pc/realtime/realtime_core.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pc/clock/bios_clock.h"
#include "realtime/fake_parts.h"

namespace {

constexpr uint64_t kStartNs = 5 * kNsPerSecond;
constexpr uint64_t kMs = 1000000;
// A little into a tick at noon, so that the first tick edge is not the start.
constexpr uint64_t kNoonNs = 12 * 3600 * kNsPerSecond + 20 * kMs;
constexpr BusyTurn kDesktopTurn{20 * kMs, false};
constexpr BusyTurn kPageTurn{30 * kMs, true};

class RealTimeCoreTest : public ::testing::Test {
 protected:
  RealTimeCoreTest() { Afresh(); }

  // No core, and new parts at the start, for the next case.
  void Afresh() {
    core_.reset();
    parts_ = FakeParts{};
    parts_.time.now_ns = kStartNs;
    parts_.time.time_of_day_ns = kNoonNs;
  }

  RealTimeCore& Core(BusyTurn busy = kDesktopTurn, SteppedInput* stepped = nullptr) {
    if (core_ == nullptr) core_ = std::make_unique<RealTimeCore>(parts_.Parts(), busy, stepped);
    return *core_;
  }
  void At(uint64_t ns) { parts_.time.now_ns = ns; }
  std::vector<std::string> JournalFrom(size_t first) const {
    return {parts_.journal.begin() + static_cast<std::ptrdiff_t>(first), parts_.journal.end()};
  }
  // The journal without the view's updates.
  std::vector<std::string> CallsButUpdates() const {
    std::vector<std::string> calls;
    for (const std::string& call : parts_.journal) {
      if (call.rfind("update", 0) != 0) calls.push_back(call);
    }
    return calls;
  }

  FakeParts parts_;
  // The clock's own rules, for the moments the core should pick.
  RealTimeClock reference_{kStartNs, kNoonNs};
  const BiosClock bios_{kNoonNs};
  std::unique_ptr<RealTimeCore> core_;
};

TEST_F(RealTimeCoreTest, TheTickCountAndTimeOfDayFollowTheTimeSource) {
  const uint64_t first = bios_.TicksAt(0);
  const uint64_t edge_ns = kStartNs + bios_.EdgeNs(first + 1);
  EXPECT_EQ(Core().TickCount(), first);
  At(edge_ns - 1);
  EXPECT_EQ(Core().TickCount(), first);
  At(edge_ns);
  EXPECT_EQ(Core().TickCount(), first + 1);
  const TimeOfDay time = Core().GetTimeOfDay();
  const TimeOfDay expected = TimeOfDayForTicks(static_cast<uint32_t>(first + 1));
  EXPECT_EQ(time.hours, expected.hours);
  EXPECT_EQ(time.seconds, expected.seconds);
  EXPECT_EQ(time.hundredths, expected.hundredths);
}

// A note begins on the edge of the tick the program saw, unless a key came
// since: then it belongs to the present moment.
TEST_F(RealTimeCoreTest, AKeyReachesTheProgramAndStampsTheSpeakerAtOnce) {
  struct Case {
    const char* name;
    bool key;
  };
  for (const Case c : {Case{"after a new tick", false}, Case{"after a key", true}}) {
    SCOPED_TRACE(c.name);
    Afresh();
    Core();
    const uint64_t edge_ns = kStartNs + bios_.EdgeNs(bios_.TicksAt(0) + 1);
    At(edge_ns + 5 * kMs);
    Core().TickCount();
    if (c.key) {
      const uint8_t key = 'a';
      Core().KeyTyped(&key, 1);
      uint8_t byte = 0;
      ASSERT_TRUE(Core().TakeKeyByte(byte));
      EXPECT_EQ(byte, 'a');
    }
    Core().SetSpeakerGate(true);
    ASSERT_FALSE(parts_.posted.empty());
    EXPECT_EQ(parts_.posted.back().time_ns, c.key ? edge_ns + 5 * kMs : edge_ns);
    EXPECT_EQ(parts_.posted.back().kind, SpeakerEvent::kOn);
  }
}

// An idle program sleeps until its next tick edge; one that read only keys
// since its last idle point until a key (a second at most); blinking cells
// shown, or speaker events that wait, wake it sooner.
TEST_F(RealTimeCoreTest, AnIdleProgramSleepsUntilWhatItWaitsFor) {
  enum Wake { kTickEdge, kKeysOnly, kBlink };
  struct Case {
    const char* name;
    bool read_clock;
    bool blinking;
    bool events_waiting;
    Wake wake;
  };
  const Case cases[] = {
      {"clock read", true, false, false, kTickEdge},
      {"keys only", false, false, false, kKeysOnly},
      {"keys only, blinking cells", false, true, false, kBlink},
      {"clock read, blinking cells", true, true, false, kTickEdge},
      {"keys only, speaker events waiting", false, false, true, kTickEdge},
  };
  const uint64_t now = kStartNs + 100 * kMs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Afresh();
    Core();
    At(now);
    parts_.blinking_cells = c.blinking;
    parts_.events_waiting = c.events_waiting;
    if (c.read_clock) {
      Core().TickCount();
    } else {
      uint8_t byte = 0;
      Core().TakeKeyByte(byte);
    }
    const size_t before = parts_.journal.size();
    Core().GoIdle();
    const uint64_t expected = c.wake == kTickEdge ? reference_.NextTickEdgeNs(now)
                              : c.wake == kKeysOnly ? now + RealTimeClock::kKeysOnlySleepNs
                                                    : reference_.NextBlinkChangeNs(now);
    ASSERT_EQ(parts_.sleeps.size(), 1u);
    EXPECT_EQ(parts_.sleeps[0], expected);
    EXPECT_EQ(parts_.deliveries, 1) << "waiting speaker events handed over";
    EXPECT_EQ(JournalFrom(before), (std::vector<std::string>{"update on", "sleep"}));
  }
}

TEST_F(RealTimeCoreTest, TheViewIsGivenTheBlinkPhase) {
  struct Case {
    uint64_t elapsed_ns;
    bool on;
  };
  const uint64_t half = RealTimeClock::kBlinkHalfPeriodNs;
  const Case cases[] = {{0, true}, {half - 1, true}, {half, false}, {2 * half - 1, false}, {2 * half, true}};
  for (const Case& c : cases) {
    At(kStartNs + c.elapsed_ns);
    Core().UpdateView();
    ASSERT_FALSE(parts_.blink_phases.empty());
    EXPECT_EQ(parts_.blink_phases.back(), c.on) << c.elapsed_ns;
  }
}

// A busy program still has its view brought up to date: on the desktop
// every 20 ms from the last update; in the page every 30 ms from its last
// turn, with a turn (a sleep until now) each time.
TEST_F(RealTimeCoreTest, ABusyProgramsViewIsBroughtUpToDate) {
  struct Reading {
    uint64_t at_ms;
    bool update;
    bool sleep;
  };
  struct Case {
    const char* name;
    BusyTurn busy;
    std::vector<Reading> readings;
  };
  const Case cases[] = {
      {"desktop", kDesktopTurn, {{0, true, false}, {10, false, false}, {19, false, false}, {20, true, false},
                                 {39, false, false}, {40, true, false}}},
      {"page", kPageTurn, {{0, false, false}, {29, false, false}, {30, true, true}, {31, false, false},
                           {60, true, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Afresh();
    Core(c.busy);
    for (const Reading& r : c.readings) {
      At(kStartNs + r.at_ms * kMs);
      const size_t updates = parts_.blink_phases.size();
      const size_t sleeps = parts_.sleeps.size();
      Core().TickCount();
      EXPECT_EQ(parts_.blink_phases.size() > updates, r.update) << r.at_ms << " ms";
      ASSERT_EQ(parts_.sleeps.size() > sleeps, r.sleep) << r.at_ms << " ms";
      if (r.sleep) {
        EXPECT_EQ(parts_.sleeps.back(), kStartNs + r.at_ms * kMs) << "a turn, no waiting";
      }
    }
  }
}

TEST_F(RealTimeCoreTest, TakingAKeyLooksForKeysOnlyWhenNoneIsWaiting) {
  parts_.on_look = [this](bool) {
    const uint8_t key = 'b';
    core_->KeyTyped(&key, 1);
  };
  const uint8_t key = 'a';
  Core().KeyTyped(&key, 1);
  uint8_t byte = 0;
  ASSERT_TRUE(Core().TakeKeyByte(byte));
  EXPECT_EQ(byte, 'a');
  EXPECT_TRUE(CallsButUpdates().empty()) << "no look with a key waiting";
  ASSERT_TRUE(Core().TakeKeyByte(byte));
  EXPECT_EQ(byte, 'b');
  EXPECT_EQ(CallsButUpdates(), (std::vector<std::string>{"look"}));
}

TEST_F(RealTimeCoreTest, FlushingLooksForKeysAtOnceAndEmptiesTheBuffer) {
  parts_.on_look = [this](bool now) {
    const uint8_t key = now ? 'n' : 'l';
    core_->KeyTyped(&key, 1);
  };
  const uint8_t key = 'a';
  Core().KeyTyped(&key, 1);
  Core().FlushKeyboard();
  EXPECT_EQ(parts_.journal, (std::vector<std::string>{"look now"}));
  parts_.on_look = nullptr;
  uint8_t byte = 0;
  EXPECT_FALSE(Core().TakeKeyByte(byte));
}

TEST_F(RealTimeCoreTest, TheVideoModeShowsOrHidesTheView) {
  Core().SetVideoMode(kMonochromeTextMode);
  Core().SetVideoMode(3);
  EXPECT_EQ(parts_.journal, (std::vector<std::string>{"show", "hide"}));
}

// A played recording: one step at each idle point, real time moving only
// which steps are due; over, it keeps its screen until a key, then ends.
TEST_F(RealTimeCoreTest, APlayedRecordingStepsOncePerIdlePoint) {
  Recording recording;
  recording.start_count = 1000;
  recording.steps = {IdleStep{IdleStep::kNextTick, 1, {}}, IdleStep{IdleStep::kKeys, 0, "a"},
                     IdleStep{IdleStep::kNothing, 0, {}}};
  SteppedInput input(std::move(recording));
  RealTimeCore& core = Core(kDesktopTurn, &input);
  EXPECT_EQ(core.TickCount(), 1000u);
  At(kStartNs + 60 * kMs);  // past the first tick edge: the tick is due
  core.GoIdle();
  EXPECT_EQ(core.TickCount(), 1001u);
  uint8_t byte = 0;
  EXPECT_FALSE(core.TakeKeyByte(byte)) << "a tick, and no key, at that idle point";
  core.GoIdle();
  ASSERT_TRUE(core.TakeKeyByte(byte));
  EXPECT_EQ(byte, 'a');
  core.GoIdle();  // the step that changes nothing
  EXPECT_EQ(core.TickCount(), 1001u);
  EXPECT_TRUE(parts_.sleeps.empty()) << "every step was due";
  // Over: the machine sleeps from tick edge to tick edge until a key.
  int sleeps = 0;
  parts_.on_sleep = [&] {
    if (++sleeps == 3) {
      const uint8_t key = ' ';
      core.KeyTyped(&key, 1);
    }
  };
  try {
    core.GoIdle();
    FAIL() << "the played recording did not end";
  } catch (const CoreExited& exited) {
    EXPECT_EQ(exited.code, 0);
  }
  EXPECT_EQ(sleeps, 3);
}

// A step's keys go into the keyboard buffer as far as it has room (the rest
// is lost, as on the PC); other steps leave the buffer be.
TEST_F(RealTimeCoreTest, AStepsKeysGoIntoTheKeyboardBuffer) {
  struct Case {
    const char* name;
    int waiting;    // bytes already in the keyboard buffer, 'x' each
    IdleStep step;  // the step at the idle point
    uint32_t ticks;  // how far the count moves on
    std::string after;  // the buffer's bytes after the idle point
  };
  const std::string full(TypeAhead::kBytes, 'x');
  const Case cases[] = {
      {"keys", 0, IdleStep{IdleStep::kKeys, 0, "ab"}, 0, "ab"},
      {"extended key", 2, IdleStep{IdleStep::kKeys, 0, std::string("\0;", 2)}, 0, std::string("xx\0;", 4)},
      {"room for one", TypeAhead::kBytes - 1, IdleStep{IdleStep::kKeys, 0, "ab"}, 0, full.substr(1) + "a"},
      {"no room", TypeAhead::kBytes, IdleStep{IdleStep::kKeys, 0, "ab"}, 0, full},
      {"a tick", 1, IdleStep{IdleStep::kNextTick, 1, {}}, 1, "x"},
      {"nothing", 1, IdleStep{IdleStep::kNothing, 0, {}}, 0, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Afresh();
    Recording recording;
    // The bytes waiting come in by a step of their own, at the idle point before.
    if (c.waiting > 0) recording.steps.push_back(IdleStep{IdleStep::kKeys, 0, std::string(static_cast<size_t>(c.waiting), 'x')});
    recording.steps.push_back(c.step);
    SteppedInput input(std::move(recording));
    RealTimeCore& core = Core(kDesktopTurn, &input);
    At(kStartNs + 60 * kMs);  // past the first tick edge: a tick is due
    if (c.waiting > 0) core.GoIdle();
    const uint32_t count = core.TickCount();
    core.GoIdle();
    EXPECT_EQ(core.TickCount() - count, c.ticks);
    std::string after;
    for (uint8_t byte = 0; core.TakeKeyByte(byte);) after += static_cast<char>(byte);
    EXPECT_EQ(after, c.after);
    core_.reset();
  }
}

// Told every step of a recorded run; its end can change the exit code.
struct JournalRecorder : StepRecorder {
  explicit JournalRecorder(std::vector<std::string>& kept) : journal(kept) {}
  void Begin(uint32_t start_count) override { journal.push_back("begin " + std::to_string(start_count)); }
  void NextTick() override { journal.push_back("tick"); }
  void Keys(std::string_view bytes) override { journal.push_back("keys " + std::string(bytes)); }
  int End(int exit_code) override {
    journal.push_back("recorder end " + std::to_string(exit_code));
    return 7;
  }
  std::vector<std::string>& journal;
};

// A key typed in a recorded run reaches the program at the next idle point,
// as a step, before the clock moves on.
TEST_F(RealTimeCoreTest, ARecordedRunsKeysGoInAtTheNextIdlePoint) {
  JournalRecorder recorder(parts_.journal);
  SteppedInput input(recorder);
  RealTimeCore& core = Core(kDesktopTurn, &input);
  EXPECT_EQ(parts_.journal, (std::vector<std::string>{"begin " + std::to_string(bios_.TicksAt(0))}));
  const uint8_t key = 'a';
  core.KeyTyped(&key, 1);
  uint8_t byte = 0;
  parts_.journal.clear();
  EXPECT_FALSE(core.TakeKeyByte(byte)) << "not before the idle point";
  At(kStartNs + 60 * kMs);
  core.GoIdle();
  ASSERT_TRUE(core.TakeKeyByte(byte));
  EXPECT_EQ(byte, 'a');
  core.GoIdle();
  EXPECT_EQ(CallsButUpdates(), (std::vector<std::string>{"look", "keys a", "tick"}));
}

// The gate closed first, the machine's parts given back, then the recorder
// told, and the exit with the code it asks for.
TEST_F(RealTimeCoreTest, TheEndGoesInItsOrder) {
  struct Case {
    const char* name;
    bool recorded;
    std::vector<std::string> journal;
  };
  const Case cases[] = {
      {"a plain run", false, {"post off", "close", "exit 5"}},
      {"a recorded run", true, {"post off", "close", "recorder end 5", "exit 7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Afresh();
    JournalRecorder recorder(parts_.journal);
    SteppedInput input(recorder);
    Core(kDesktopTurn, c.recorded ? &input : nullptr);
    const size_t before = parts_.journal.size();
    try {
      Core().End(5);
      FAIL() << "no exit";
    } catch (const CoreExited&) {
    }
    EXPECT_EQ(JournalFrom(before), c.journal);
    core_.reset();
  }
}

}  // namespace

// A held key is typed at once, wakes a program that waits on the keyboard
// for its repeat half a second later, and stops with its release.
TEST_F(RealTimeCoreTest, AHeldKeyRepeatsUntilReleased) {
  Core();
  uint8_t byte = 0;
  Core().HoldKeys(1, "q");
  ASSERT_TRUE(Core().TakeKeyByte(byte));
  EXPECT_EQ(byte, 'q');
  EXPECT_FALSE(Core().TakeKeyByte(byte));
  Core().GoIdle();
  ASSERT_EQ(parts_.sleeps.size(), 1u);
  EXPECT_EQ(parts_.sleeps[0], kStartNs + HeldKeys::kRepeatDelayNs) << "woken for the repeat, not a second later";
  ASSERT_TRUE(Core().TakeKeyByte(byte));
  EXPECT_EQ(byte, 'q');
  Core().ReleaseKeys(1);
  Core().GoIdle();
  EXPECT_GT(parts_.sleeps.back(), kStartNs + HeldKeys::kRepeatDelayNs + HeldKeys::kRepeatPeriodNs);
  EXPECT_FALSE(Core().TakeKeyByte(byte));
}

// Several keys held at once (an arrow's two bytes among them) each go into
// the buffer whole; letting all go stops every repeat.
TEST_F(RealTimeCoreTest, HeldKeysGoInWholeAndAllAreLetGo) {
  Core();
  Core().HoldKeys(1, std::string("\0M", 2));
  Core().HoldKeys(2, "b");
  std::string typed;
  uint8_t byte = 0;
  while (Core().TakeKeyByte(byte)) typed += static_cast<char>(byte);
  EXPECT_EQ(typed, std::string("\0Mb", 3));
  Core().ReleaseAllKeys();
  At(kStartNs + 2 * HeldKeys::kRepeatDelayNs);
  EXPECT_FALSE(Core().TakeKeyByte(byte));
}
