// The browser machine behind a test page: when it sleeps and until when, the
// keys it hands over, the speaker's time stamps, what it shows and stores.
#include "frontends/page/browser_machine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "page/fake_page.h"
#include "pc/text/text_window.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace {

constexpr double kStartMs = 5000;
// The page's time of day at the start: a little into a tick, so that the
// first tick edge is not at the start itself.
constexpr uint64_t kTimeOfDayNs = 20000000;  // 00:00:00.02

class BrowserMachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_.reset();
    dir_.reset();  // one folder at a time, when a test starts afresh
    dir_ = std::make_unique<ScopedTempDir>();
    page_ = FakePage{};
    page_.now_ms = kStartMs;
    page_.time_of_day_ns = kTimeOfDayNs;
    TestPage = &page_;
  }
  void TearDown() override {
    machine_.reset();
    dir_.reset();
    TestPage = nullptr;
  }

  BrowserMachine& Machine() {
    if (!machine_) machine_ = std::make_unique<BrowserMachine>();
    return *machine_;
  }

  // The page time (ms) at which tick number `ticks` after the start's tick
  // begins.
  double TickEdgeMs(uint64_t ticks) const {
    const BiosClock clock(kTimeOfDayNs);
    return kStartMs + static_cast<double>(clock.EdgeNs(clock.TicksAt(0) + ticks)) / 1e6;
  }

  // Reads the keyboard until the machine goes idle (it sleeps).
  void IdleOnKeys() {
    const size_t sleeps = page_.sleeps.size();
    for (int i = 0; i < 100 && page_.sleeps.size() == sleeps; ++i) Machine().ReadKeyByte();
  }
  void IdleOnClock() {
    const size_t sleeps = page_.sleeps.size();
    for (int i = 0; i < 100 && page_.sleeps.size() == sleeps; ++i) Machine().TickCount();
  }

  FakePage page_;
  std::unique_ptr<BrowserMachine> machine_;
  std::unique_ptr<ScopedTempDir> dir_;
};

TEST_F(BrowserMachineTest, SleepsUntilWhatTheProgramWaitsFor) {
  const double blink_ms = static_cast<double>(RealTimeClock::kBlinkHalfPeriodNs) / 1e6;
  const double keys_only_ms = static_cast<double>(RealTimeClock::kKeysOnlySleepNs) / 1e6;
  const struct {
    const char* what;
    bool clock;       // the program reads the clock (else only keys)
    bool blinking;    // a blinking cell is on the screen
    double wake_ms;   // after the start
  } cases[] = {
      {"the clock: the next tick edge", true, false, TickEdgeMs(1) - kStartMs},
      {"the clock, blinking: the tick edge comes first", true, true, TickEdgeMs(1) - kStartMs},
      {"keys only: until a key", false, false, keys_only_ms},
      {"keys only, blinking: the next blink", false, true, blink_ms},
  };
  for (const auto& c : cases) {
    SetUp();
    if (c.blinking) Machine().WriteScreenCell(0, 'A', 0x87);
    if (c.clock) IdleOnClock(); else IdleOnKeys();
    ASSERT_EQ(page_.sleeps.size(), 1u) << c.what;
    EXPECT_NEAR(page_.sleeps[0], kStartMs + c.wake_ms, 1e-6) << c.what;
    TearDown();
  }
}

TEST_F(BrowserMachineTest, TheClockCountsBiosTicksFromThePagesTimeOfDay) {
  const BiosClock clock(kTimeOfDayNs);
  const uint32_t first = Machine().TickCount();
  EXPECT_EQ(first, clock.CountAt(0));
  IdleOnClock();
  EXPECT_EQ(Machine().TickCount(), first + 1);  // woken at the edge
  page_.now_ms = TickEdgeMs(100) - 0.001;
  EXPECT_EQ(Machine().TickCount(), first + 99);
  page_.now_ms = TickEdgeMs(100);
  EXPECT_EQ(Machine().TickCount(), first + 100);
  const TimeOfDay time = Machine().GetTimeOfDay();
  const TimeOfDay expected = TimeOfDayForTicks(first + 100);
  EXPECT_EQ(time.hours * 360000 + time.minutes * 6000 + time.seconds * 100 + time.hundredths,
            expected.hours * 360000 + expected.minutes * 6000 + expected.seconds * 100 +
                expected.hundredths);
}

TEST_F(BrowserMachineTest, HandsOverKeysAsThePcKeyboardDoes) {
  page_.on_sleep = [this] {
    EXPECT_TRUE(Machine().TakePageKey({.key = "ArrowUp"}));
    EXPECT_TRUE(Machine().TakePageKey({.key = "q"}));
    EXPECT_FALSE(Machine().TakePageKey({.key = "r", .ctrl = true}));  // Ctrl+R
    page_.on_sleep = nullptr;
  };
  IdleOnKeys();
  EXPECT_EQ(Machine().ReadKeyByte(), 0);
  EXPECT_EQ(Machine().ReadKeyByte(), 72);
  EXPECT_EQ(Machine().ReadKeyByte(), 'q');
  EXPECT_EQ(Machine().ReadKeyByte(), 0);  // nothing more

  // A full buffer drops a whole key, never half of an extended one.
  for (int i = 0; i < BrowserMachine::kTypeAheadBytes - 1; ++i) {
    Machine().TakePageKey({.key = "a"});
  }
  EXPECT_TRUE(Machine().TakePageKey({.key = "ArrowDown"}));  // the program's, dropped
  for (int i = 0; i < BrowserMachine::kTypeAheadBytes - 1; ++i) EXPECT_EQ(Machine().ReadKeyByte(), 'a');
  EXPECT_EQ(Machine().ReadKeyByte(), 0);

  Machine().TakePageKey({.key = "b"});
  Machine().FlushKeyboard();
  EXPECT_EQ(Machine().ReadKeyByte(), 0);
}

TEST_F(BrowserMachineTest, WaitingKeysDoNotWakeAProgramThatWatchesOnlyTheClock) {
  Machine().TakePageKey({.key = "a"});
  IdleOnClock();
  ASSERT_EQ(page_.sleeps.size(), 1u);
  EXPECT_NEAR(page_.sleeps[0], TickEdgeMs(1), 1e-6);
}

TEST_F(BrowserMachineTest, ABusyProgramStillGivesThePageItsTurn) {
  // Keys waiting at every look: the program is never idle.
  for (int ms = 0; ms <= 40; ++ms) {
    page_.now_ms = kStartMs + ms;
    Machine().TakePageKey({.key = "a"});
    EXPECT_EQ(Machine().ReadKeyByte(), 'a');
  }
  const double busy_ms = static_cast<double>(BrowserMachine::kBusyYieldNs) / 1e6;
  ASSERT_EQ(page_.sleeps.size(), 1u);
  EXPECT_EQ(page_.sleeps[0], kStartMs + busy_ms);  // a turn now, no waiting
  EXPECT_EQ(page_.paints.size(), 1u);              // with the screen brought up to date
}

TEST_F(BrowserMachineTest, StampsTheSpeakerAtTheTickEdgeOrAtAKey) {
  IdleOnClock();  // woken at the first edge
  page_.now_ms = TickEdgeMs(1) + 20;
  Machine().TickCount();  // the same tick: the edge it began at still holds
  Machine().SetSpeakerDivisor(1193);
  Machine().SetSpeakerGate(true);
  page_.now_ms = TickEdgeMs(2) + 7;
  Machine().TickCount();  // a new tick, seen late
  Machine().SetSpeakerGate(false);
  page_.now_ms += 3;
  Machine().TakePageKey({.key = "x"});
  Machine().ReadKeyByte();  // after a key: the present
  Machine().SetSpeakerGate(true);
  ASSERT_EQ(page_.speaker.size(), 4u);
  EXPECT_NEAR(page_.speaker[0].time_ms, TickEdgeMs(1), 1e-6);
  EXPECT_EQ(page_.speaker[0].kind, SpeakerEvent::kTone);
  EXPECT_EQ(page_.speaker[0].divisor, 1193);
  EXPECT_NEAR(page_.speaker[1].time_ms, TickEdgeMs(1), 1e-6);
  EXPECT_EQ(page_.speaker[1].kind, SpeakerEvent::kOn);
  EXPECT_NEAR(page_.speaker[2].time_ms, TickEdgeMs(2), 1e-6);
  EXPECT_EQ(page_.speaker[2].kind, SpeakerEvent::kOff);
  EXPECT_NEAR(page_.speaker[3].time_ms, TickEdgeMs(2) + 10, 1e-6);
}

TEST_F(BrowserMachineTest, ShowsTheScreenAtIdlePointsOnlyWhenItChanged) {
  Machine().WriteScreenCell((2 * kScreenColumns + 5) * 2, 'G', 0x07);
  IdleOnKeys();
  ASSERT_EQ(page_.paints.size(), 1u);
  EXPECT_EQ(page_.shown_text, TextWindowCharacterLines(Machine().ScreenMemory()));
  EXPECT_EQ(page_.shown_text.substr(2 * 41, 41), "     G                                  \n");
  IdleOnKeys();
  EXPECT_EQ(page_.paints.size(), 1u);
  Machine().WriteScreenCell((15 * kScreenColumns + 39) * 2, 'Z', 0x70);
  IdleOnKeys();
  ASSERT_EQ(page_.paints.size(), 2u);
  EXPECT_EQ(page_.paints[1].x, 39 * kGlyphWidth);
  EXPECT_EQ(page_.paints[1].y, 15 * kGlyphHeight);
  EXPECT_EQ(Machine().AttrLines().substr(15 * 41, 41), std::string(39, '.') + "r\n");
}

// The page reads the scene again only when the count moves: at an update
// after a character or an attribute of the window changed, and not for
// updates with nothing new or a change below the window.
TEST_F(BrowserMachineTest, CountsTheScenesChangesAtUpdates) {
  IdleOnKeys();
  const uint32_t start = Machine().SceneVersion();
  IdleOnKeys();
  EXPECT_EQ(Machine().SceneVersion(), start);
  Machine().WriteScreenCell((3 * kScreenColumns + 7) * 2, 'M', 0x07);
  EXPECT_EQ(Machine().SceneVersion(), start);  // told at the update, not at the write
  IdleOnKeys();
  EXPECT_EQ(Machine().SceneVersion(), start + 1);
  Machine().WriteScreenCell((3 * kScreenColumns + 7) * 2, 'M', 0x70);  // the menu's cursor, say
  IdleOnKeys();
  EXPECT_EQ(Machine().SceneVersion(), start + 2);
  Machine().WriteScreenCell((20 * kScreenColumns + 7) * 2, 'X', 0x07);
  IdleOnKeys();
  IdleOnKeys();
  EXPECT_EQ(Machine().SceneVersion(), start + 2);
}

TEST_F(BrowserMachineTest, KeepsTheSettingsFileInThePagesStorage) {
  page_.stored_settings = "0301000000000000";
  Machine();
  EXPECT_EQ(ReadFileBytes("gurdo.cfg"), std::string("\x03\x01\0\0\0\0\0\0", 8));
  IdleOnClock();
  EXPECT_TRUE(page_.stored_texts.empty());  // unchanged

  // Looked at once a second at idle points, and at once when the page asks
  // (it is hidden or closed).
  WriteFileBytes("gurdo.cfg", std::string("\x02\x00\x01\x39\x30\x00\x00\x2e", 8));
  IdleOnClock();
  EXPECT_TRUE(page_.stored_texts.empty());
  page_.now_ms += 1000;
  IdleOnClock();
  EXPECT_EQ(page_.stored_texts, std::vector<std::string>{"020001393000002e"});
  WriteFileBytes("gurdo.cfg", std::string("\x01\x00\x01\x39\x30\x00\x00\x2e", 8));
  Machine().StoreSettings();
  EXPECT_EQ(page_.stored_texts.back(), "010001393000002e");

  // At the end, what the program wrote last is stored before the page is told.
  WriteFileBytes("gurdo.cfg", "");
  try {
    Machine().EndProcess(1);
  } catch (const PageExited& exited) {
    EXPECT_EQ(exited.code, 1);
  }
  EXPECT_EQ(page_.ended_code, 1);
  EXPECT_EQ(page_.stored_texts.back(), "");
  ASSERT_FALSE(page_.speaker.empty());
  EXPECT_EQ(page_.speaker.back().kind, SpeakerEvent::kOff);  // the speaker is closed on the way out
}

TEST_F(BrowserMachineTest, PassesWholeStdoutLinesWithoutTheirLineEnd) {
  Machine().WriteStdout("Gurdo for LX");
  EXPECT_TRUE(page_.stdout_lines.empty());
  Machine().WriteStdout(" ver 1.02\r\nsecond\n");
  EXPECT_EQ(page_.stdout_lines, (std::vector<std::string>{"Gurdo for LX ver 1.02", "second"}));
}

}  // namespace

namespace {

// A touch control's data-keys go in as the keys they name; a malformed text
// types nothing. The scene the controls follow is read from the screen.
TEST_F(BrowserMachineTest, HoldsTheKeysATouchControlNames) {
  EXPECT_TRUE(Machine().HoldPageKeys(3, "{right}\\r"));
  EXPECT_EQ(Machine().ReadKeyByte(), 0);
  EXPECT_EQ(Machine().ReadKeyByte(), 77);
  EXPECT_EQ(Machine().ReadKeyByte(), 13);
  EXPECT_FALSE(Machine().HoldPageKeys(4, "{nokey}"));
  EXPECT_FALSE(Machine().HoldPageKeys(4, ""));
  Machine().ReleasePageKeys(3);
  EXPECT_EQ(Machine().ReadKeyByte(), 0);
  EXPECT_EQ(Machine().SceneText().rfind("{\"screen\":\"other\",", 0), 0u) << Machine().SceneText();
}

// What the program took from its buffer is told as key text, extended keys
// whole, the oldest dropped past the limit, and nothing of what it has not
// yet read.
TEST_F(BrowserMachineTest, TellsTheKeysTheProgramTook) {
  EXPECT_TRUE(Machine().HoldPageKeys(1, "c{left}\\e"));
  for (int i = 0; i < 3; ++i) Machine().ReadKeyByte();  // c, then {left}'s two bytes
  EXPECT_EQ(Machine().TakenKeysText(), "c{left}");
  Machine().ReadKeyByte();
  EXPECT_EQ(Machine().TakenKeysText(), "c{left}\\e");
  Machine().ReleasePageKeys(1);
  Machine().ForgetTakenKeys();
  EXPECT_EQ(Machine().TakenKeysText(), "");
  // Past the limit, the oldest go: a whole extended key at a time.
  const std::string many(BrowserMachine::kTakenKeysKept, 'b');
  EXPECT_TRUE(Machine().HoldPageKeys(2, "{up}" + many.substr(0, 10)));
  Machine().ReleasePageKeys(2);
  for (int i = 0; i < 12; ++i) Machine().ReadKeyByte();
  for (size_t typed = 0; typed < BrowserMachine::kTakenKeysKept; typed += 10) {
    EXPECT_TRUE(Machine().HoldPageKeys(2, many.substr(0, 10)));
    Machine().ReleasePageKeys(2);
    for (int i = 0; i < 10; ++i) Machine().ReadKeyByte();
  }
  const std::string kept = Machine().TakenKeysText();
  EXPECT_EQ(kept, many);
}

}  // namespace
