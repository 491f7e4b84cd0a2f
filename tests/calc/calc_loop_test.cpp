// The calculator on the simulated machine: its screen, its keys, the stack,
// the error cases and the tunes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "calc/calc_screen.h"
#include "console/texts.h"

using namespace std::string_literals;

using CalcLoopTest = CalcScreen;

// The screen is read after RunSteps has returned, so the quit has to leave the picture standing.
// With sound off and ESC as the sole key, this is the untouched starting screen.
TEST_F(CalcLoopTest, ScreenLayout) {
  ASSERT_TRUE(RunSteps(false, {"\x1b"}));

  EXPECT_EQ(TextAt(11, 1, 20), BoardTitle);
  for (int x = 11; x <= 30; ++x) EXPECT_EQ(AttrAt(x, 1), 0x70) << x;
  EXPECT_EQ(CharAt(10, 1), 0x00);
  EXPECT_EQ(CharAt(31, 1), 0x00);

  EXPECT_EQ(TextAt(1, 2, 10), "\xC4RPN-calc\xC4");
  for (int x = 10; x <= 40; ++x) EXPECT_EQ(CharAt(x, 2), 0xC4) << x;
  for (int x = 1; x <= 40; ++x) {
    EXPECT_EQ(CharAt(x, 16), 0xC4) << x;
    EXPECT_EQ(AttrAt(x, 2), 0x07) << x;
    EXPECT_EQ(AttrAt(x, 16), 0x07) << x;
  }
  EXPECT_EQ(CharAt(41, 2), 0x00);
  EXPECT_EQ(CharAt(41, 16), 0x00);

  // The legend: key names reverse, dark blocks between them.
  EXPECT_EQ(TextAt(3, 4, 11), "ESC to Quit");
  for (int x = 3; x <= 5; ++x) EXPECT_EQ(AttrAt(x, 4), 0x70) << x;
  for (int x = 6; x <= 13; ++x) EXPECT_EQ(AttrAt(x, 4), 0x07) << x;
  // The literal is split because B is a hex digit: in one piece the escape would swallow it and no
  // longer stand for the single byte 0xDB.
  EXPECT_EQ(TextAt(3, 6, 4), "C\xDB" "BS");
  EXPECT_EQ(TextAt(3, 8, 5), "S\xDB" "I\xDB" "R");
  for (int x = 3; x <= 6; ++x) EXPECT_EQ(AttrAt(x, 6), 0x70) << x;
  for (int x = 3; x <= 7; ++x) EXPECT_EQ(AttrAt(x, 8), 0x70) << x;
  EXPECT_EQ(CharAt(7, 6), 0x00);
  EXPECT_EQ(CharAt(8, 8), 0x00);

  EXPECT_EQ(RegisterLine(4), "T =        0.");
  EXPECT_EQ(RegisterLine(6), "Z =        0.");
  EXPECT_EQ(RegisterLine(8), "Y =        0.");
  for (int x = 27; x <= 39; ++x) EXPECT_EQ(AttrAt(x, 4), 0x07) << x;
  EXPECT_EQ(CharAt(40, 4), 0x00);

  // 0. right-aligned: the 0 in the ninth cell, the point mark after it.
  EXPECT_EQ(ShownX(), "        0.");
  // The ninth cell starts at column 5 + 4 * 8 = 37 and is three wide, so the gap that takes its
  // point mark is column 40.
  EXPECT_EQ(CharAt(40, 15), 0x02);
  EXPECT_EQ(ErrorCell(), ' ');
  // The label shares row 14 with the bottom of the error glyph's box, columns 1 to 3, so a blank
  // error cell still has these characters in it.
  EXPECT_EQ(TextAt(1, 14, 4), "X = ");
  EXPECT_EQ(SoundsFrom(0), "");  // sound off: the gate never opens
  // Sounds lists an opening once the gate closes again, so a gate left open would be missing from
  // its text. Going through the raw calls catches that case.
  for (const TickedSpeakerEvent& call : sim.SpeakerCalls()) EXPECT_NE(call.kind, SpeakerEvent::kOn);
}

// The bytes are already waiting when RunCalculator begins. Had they been kept, Enter would have
// copied the 7 and both X and Y would show it.
TEST_F(CalcLoopTest, KeysTypedBeforeTheStartAreDropped) {
  sim.TypeBytes("7\r");
  ASSERT_TRUE(RunSteps(false, {"\x1b"}));
  EXPECT_EQ(ShownX(), "        0.");
  EXPECT_EQ(RegisterLine(8), "Y =        0.");
}

// A key sequence and what the screen shows after it.
struct KeyCase {
  // Also becomes part of the test's name, so it must be unique in the table and made of letters
  // and digits.
  const char* name;
  // A std::string because keys such as Del are two bytes, the first of them zero; a plain char
  // pointer would lose everything from that zero on.
  std::string keys;
  // An entry being typed stands at the left, a finished number at the right with its point: the 3
  // typed after 6 / 4 is in the first cell, while the quotient 1.5 before it ended in the ninth.
  const char* x;  // ShownX: nine cells, '.' after the cell it follows
  const char* y;  // FormatNumber texts of the registers
  const char* z;
  // T keeps its value when an operation drops the stack. With 1 2 3 4 in T, Z, Y and X, the first
  // + leaves 1 1 2 7 and the second 1 1 1 9, as the first two cases expect.
  const char* t;
  // An 'E' does not mean that X is blank or 0. 12345678 times 10 is 123456780, too long for eight
  // digits, and X shows it divided by 10^8, as 1.2345678.
  char error_cell;
};

// Test names and failure messages show the case by its name.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

// CalcScreen is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second ::testing::Test base.
class CalcKeysTest : public CalcScreen, public ::testing::WithParamInterface<KeyCase> {};

// Each case runs as two steps, its keys and then ESC. look(1) is called between them, after the
// 400 ticks of step 0, so the values are copied while the calculator still waits for a key, and
// compared once it has returned.
TEST_P(CalcKeysTest, ScreenAfterKeys) {
  const KeyCase& c = GetParam();
  std::string x, y, z, t;
  // No case expects '?', so a callback that is not reached fails the test instead of passing
  // unnoticed.
  char error_cell = '?';
  const bool returned = RunSteps(false, {c.keys, "\x1b"}, [&](size_t step) {
    if (step != 1) return;
    x = ShownX();
    y = RegisterLine(8);
    z = RegisterLine(6);
    t = RegisterLine(4);
    error_cell = ErrorCell();
  });
  EXPECT_TRUE(returned);
  EXPECT_EQ(x, c.x);
  EXPECT_EQ(y, "Y ="s + c.y);
  EXPECT_EQ(z, "Z ="s + c.z);
  EXPECT_EQ(t, "T ="s + c.t);
  EXPECT_EQ(error_cell, c.error_cell);
}

constexpr const char* kZero = "        0.";

// clang-format off
const KeyCase kKeyCases[] = {
    // name              keys                    X              Y              Z              T              error
    {"FirstAddition",    "1\r2\r3\r4+",          "        7.",   "        2.",   "        1.",   "        1.",   ' '},
    {"TFillsDownwards",  "1\r2\r3\r4++",         "        9.",   "        1.",   "        1.",   "        1.",   ' '},
    {"EnterFillsStack",  "7\r\r\r",              "        7.",   "        7.",   "        7.",   "        7.",   ' '},
    {"PointAfterEnter",  "7\r.5+",               "       7.5",   kZero,         kZero,         kZero,         ' '},
    {"TwelvePlusThree",  "12\r3+",               "       15.",   kZero,         kZero,         kZero,         ' '},
    {"Subtract",         "12345678\r2-",         " 12345676.",   kZero,         kZero,         kZero,         ' '},
    {"Divide",           "6\r4/",                "       1.5",   kZero,         kZero,         kZero,         ' '},
    {"NewNumberLifts",   "6\r4/3",               "3        ",    "       1.5",   kZero,         kZero,         ' '},
    {"DivideByZero",     "5\r0/",                kZero,         kZero,         kZero,         kZero,         'E'},
    {"ReciprocalOfZero", "3\r2\r0I",             kZero,         "        2.",   "        3.",   kZero,         'E'},
    {"ChangeSign",       "4S",                   "       -4.",   kZero,         kZero,         kZero,         ' '},
    {"RootOfNegative",   "4SR",                  "        2.",   kZero,         kZero,         kZero,         'E'},
    {"Root",             "9r",                   "        3.",   kZero,         kZero,         kZero,         ' '},
    {"Reciprocal",       "4i",                   "      0.25",   kZero,         kZero,         kZero,         ' '},
    {"SignOfZero",       "S",                    kZero,         kZero,         kZero,         kZero,         ' '},
    {"Overflow",         "99999999\r1+",         "        1.",   kZero,         kZero,         kZero,         'E'},
    {"OverflowScaled",   "12345678\r10*",        " 1.2345678",   kZero,         kZero,         kZero,         'E'},
    {"NegativeOverflow", "99999999S\r2*",        "-1.9999999",   kZero,         kZero,         kZero,         'E'},
    {"DivideOverflow",   "50\r0.0000001/",       "        5.",   kZero,         kZero,         kZero,         'E'},
    {"SubtractOverflow", "99999999S\r1-",        "       -1.",   kZero,         kZero,         kZero,         'E'},
    {"JustBelowTheLimit", "99999999\r0.9999+",   " 99999999.",   kZero,         kZero,         kZero,         ' '},
    {"Underflow",        "0.0000001\r2/",        kZero,         kZero,         kZero,         kZero,         ' '},
    {"SmallestKept",     "0.0000001\r2*",        " 0.0000002",   kZero,         kZero,         kZero,         ' '},
    {"EightDigitsOnly",  "123456789",            "12345678 ",    kZero,         kZero,         kZero,         ' '},
    {"EightDigitsKept",  "123456789\r",          " 12345678.",   " 12345678.",   kZero,         kZero,         ' '},
    {"PointFirst",       ".123456789",           "0.1234567 ",   kZero,         kZero,         kZero,         ' '},
    {"ZerosAndPoint",    "00000000.1",           "00000000. ",   kZero,         kZero,         kZero,         ' '},
    {"ZerosCommitted",   "00000000.1\r",         kZero,         kZero,         kZero,         kZero,         ' '},
    {"PointNoLengthTest", "12345678.9",          "12345678. ",   kZero,         kZero,         kZero,         ' '},
    {"RubOutToLoneZero", "9\r5\b",               "0        ",    "        9.",   kZero,         kZero,         ' '},
    {"RubOutEmptyStays", "9\r5\b\b",             "0        ",    "        9.",   kZero,         kZero,         ' '},
    {"RubOutThenAdd",    "9\r5\b\b+",            "        9.",   kZero,         kZero,         kZero,         ' '},
    {"RubOutPoint",      "1.\b5",                "15       ",    kZero,         kZero,         kZero,         ' '},
    {"PointAgain",       "1.\b.5",               "1.5       ",   kZero,         kZero,         kZero,         ' '},
    {"RubOutShownX",     "7\r\b",                "        7.",   "        7.",   kZero,         kZero,         ' '},
    {"KeyWithoutMeaning", "4\rx",                "        4.",   "        4.",   kZero,         kZero,         ' '},
    {"Clear",            "2\r3\r4C",             kZero,         kZero,         kZero,         kZero,         ' '},
    {"ClearWhileTyping", "5\r12c3",              "3        ",    kZero,         kZero,         kZero,         ' '},
    {"EqualsIsEnter",    "7=2+",                 "        9.",   kZero,         kZero,         kZero,         ' '},
    {"SpaceIsEnter",     "7 2*",                 "       14.",   kZero,         kZero,         kZero,         ' '},
    {"DelIsS",           "4\0\x53"s,             "       -4.",   kZero,         kZero,         kZero,         ' '},
    {"InsIsR",           "9\0\x52"s,             "        3.",   kZero,         kZero,         kZero,         ' '},
    {"PgUpIsI",          "4\0\x49"s,             "      0.25",   kZero,         kZero,         kZero,         ' '},
    {"F9IsC",            "5\r7\0\x43"s,          kZero,         kZero,         kZero,         kZero,         ' '},
    {"F3IsEquals",       "7\0\x3d" "2+"s,        "        9.",   kZero,         kZero,         kZero,         ' '},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Keys, CalcKeysTest, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& case_info) {
                           return std::string(case_info.param.name);
                         });

// The quit key stands in the middle of one step, so the run shows where reading stopped: the 34
// behind it must still be waiting, and the 12 before it must still look like an open entry, at the
// left and without a point.
TEST_F(CalcLoopTest, QuitKeysReturnAtOnceAndDropTheEntry) {
  const std::string quit_keys[] = {"\x1b", "Q", "q", "\0\x51"s};  // PgDn reads as 'Q'
  for (const std::string& quit : quit_keys) {
    Restart();
    // The last byte names the key in failure messages. PgDn ends in 0x51, the code of 'Q', so
    // those two both print as 81.
    const int code = quit.back();
    EXPECT_TRUE(RunSteps(false, {"12" + quit + "34"})) << code;
    EXPECT_EQ(sim.KeysWaiting(), 2u) << code;
    EXPECT_EQ(ShownX(), "12       ") << code;
  }
}

// The x has no meaning to the calculator, so it is the key press itself that takes the sign away,
// and X must stay 0.
TEST_F(CalcLoopTest, ErrorSignStaysUntilTheNextKey) {
  char after_error = '?';
  char after_next_key = '?';
  std::string x_after_next_key;
  ASSERT_TRUE(RunSteps(false, {"5\r0/", "x", "\x1b"}, [&](size_t step) {
    if (step == 1) after_error = ErrorCell();
    if (step == 2) {
      after_next_key = ErrorCell();
      x_after_next_key = ShownX();
    }
  }));
  EXPECT_EQ(after_error, 'E');
  EXPECT_EQ(after_next_key, ' ');
  EXPECT_EQ(x_after_next_key, kZero);
}

TEST_F(CalcLoopTest, KeysTypedWithAnErrorAreLostButLaterOnesCount) {
  // '7' waits in the buffer while '/' is acted on; the buzz discards it.
  std::string x_after_buzz;
  std::string x_after_next;
  ASSERT_TRUE(RunSteps(false, {"5\r0/7", "7", "\x1b"}, [&](size_t step) {
    if (step == 1) x_after_buzz = ShownX();
    if (step == 2) x_after_next = ShownX();
  }));
  EXPECT_EQ(x_after_buzz, kZero);
  EXPECT_EQ(x_after_next, "7        ");
}

TEST_F(CalcLoopTest, StartTunePlaysOnceBeforeTheFirstKey) {
  size_t calls_before_keys = 99;
  ASSERT_TRUE(RunSteps(true, {"\x1b"}, [&](size_t) { calls_before_keys = sim.SpeakerCalls().size(); }));
  // The first idle moment is the tune's opening wait: nothing sounded yet,
  // and the ESC typed then waits until the tune is over.
  EXPECT_EQ(calls_before_keys, 0u);
  EXPECT_EQ(SoundsFrom(0), "3044/1 ");
  // Ends the test before the index below could run past the calls. The opening wait lasts one
  // tick, so the second call is dated tick 1, not 0.
  ASSERT_GE(sim.SpeakerCalls().size(), 2u);
  EXPECT_EQ(sim.SpeakerCalls()[1].tick, 1u);
}

TEST_F(CalcLoopTest, TunesFollowTheShownNumber) {
  // mark[i] is the number of speaker calls once step i has been carried out, taken in look(i + 1)
  // before the next keys. The calls from mark[0] up to mark[1] are thus those of "S" alone.
  size_t mark[4] = {};
  std::string x_after_root;
  char error_after_root = '?';
  ASSERT_TRUE(RunSteps(true, {"12.5", "S", "x", "R", "\x1b"}, [&](size_t step) {
    if (step >= 1) mark[step - 1] = sim.SpeakerCalls().size();
    if (step == 4) {
      x_after_root = ShownX();
      error_after_root = ErrorCell();
    }
  }));
  // While typing nothing plays beyond the start tune of 0.
  EXPECT_EQ(Sounds(0, mark[0]), "3044/1 ");
  // -12.5: 1, 2 and 5 an octave lower, a silent tick for the point.
  EXPECT_EQ(Sounds(mark[0], mark[1]), "4560/1 4064/1 3044/1 ");
  // Sounds leaves silences out, so the one for the point is read from the ticks: 2 starts one tick
  // after 1, but 5 starts two ticks after 2, one for the note and one for the silence.
  std::vector<uint64_t> note_ticks;
  for (size_t i = mark[0]; i < mark[1]; ++i) {
    if (sim.SpeakerCalls()[i].kind == SpeakerEvent::kOn) note_ticks.push_back(sim.SpeakerCalls()[i].tick);
  }
  ASSERT_EQ(note_ticks.size(), 3u);
  EXPECT_EQ(note_ticks[1] - note_ticks[0], 1u);
  EXPECT_EQ(note_ticks[2] - note_ticks[1], 2u);
  // A key without a meaning replays the tune of X.
  EXPECT_EQ(Sounds(mark[1], mark[2]), "4560/1 4064/1 3044/1 ");
  // An error: no tune, only the buzz; X is the root of the magnitude.
  EXPECT_EQ(Sounds(mark[2], mark[3]), "1522/20 ");
  EXPECT_EQ(x_after_root, " 3.5355339");
  EXPECT_EQ(error_after_root, 'E');
}

TEST_F(CalcLoopTest, EscDuringTheBuzzCutsItShortAndDoesNotQuit) {
  // With sound on the start tune ends at tick 3, the tune of 5. at tick 6,
  // and the buzz sounds from tick 7; the ESC comes three ticks into it.
  sim.TypeBytesAt(10, "\x1b");
  std::string x_later;
  size_t buzz_calls = 0;
  // RunSteps would also return true if the early ESC had quit the calculator. It is the 7 shown at
  // step 2 that proves it went on.
  ASSERT_TRUE(RunSteps(true, {"5\r0/", "7", "\x1b"}, [&](size_t step) {
    if (step == 1) buzz_calls = sim.SpeakerCalls().size();
    if (step == 2) x_later = ShownX();
  }));
  const std::string sounds = Sounds(0, buzz_calls);
  // rfind skips the tunes before the buzz, and comparing the whole rest shows that nothing sounded
  // after it. A full buzz takes 20 ticks; 3 means it ended at tick 10, with the ESC.
  EXPECT_EQ(sounds.substr(sounds.rfind("1522/")), "1522/3 ");
  EXPECT_EQ(x_later, "7        ");
}

TEST_F(CalcLoopTest, KeysTypedDuringATuneAreKept) {
  // Step 0 is typed at the first idle moment, inside the start tune.
  std::string y;
  ASSERT_TRUE(RunSteps(true, {"7\r", "\x1b"}, [&](size_t step) {
    if (step == 1) y = RegisterLine(8);
  }));
  EXPECT_EQ(y, "Y =        7.");
}

// There is no Restart between the runs, so the second one finds what the first left, an open entry
// of 8 and a 7 in both Y and Z, and must clear it by itself.
TEST_F(CalcLoopTest, EveryCallStartsFromZero) {
  ASSERT_TRUE(RunSteps(false, {"7\r\r8", "\x1b"}));
  EXPECT_EQ(ShownX(), "8        ");
  ASSERT_TRUE(RunSteps(false, {"\x1b"}));
  EXPECT_EQ(ShownX(), kZero);
  EXPECT_EQ(RegisterLine(8), "Y =        0.");
  EXPECT_EQ(RegisterLine(6), "Z =        0.");
}
