// The title and the setup menu end to end through gurdo-sim, each run in a
// fresh temporary current directory with a real "gurdo.cfg".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "support/file_bytes.h"
#include "support/run_sim.h"
#include "support/temp_dir.h"

namespace {

// Scripts of keys, waits and dump requests drive the menu through RunScript, and the tests compare
// the text it returns, the bytes left in the settings file, or both. A test that needs a saved
// record must write it before the run, because the menu draws its opening choices from what it
// loads. Enter saves the choices, while Esc ends with status 1 and saves nothing. Dump and
// DumpLine cut screen text or attributes out of the output, so a test can check one row without
// fixing the rest.
const char* const kFile = "gurdo.cfg";


// The 16 lines that follow the first dump header `header` ("screen",
// "attrs") in a run's output, joined with line ends.
std::string Dump(const std::string& out, const std::string& header, int which = 1) {
  // The search resumes after each header line it finds, so `which` = 3 gives the third dump of
  // that kind. A missing dump returns a readable text that shows up in the failed comparison.
  size_t at = 0;
  for (int i = 0; i < which; ++i) {
    at = out.find(header + " @", at);
    if (at == std::string::npos) return "(no " + header + " dump)";
    at = out.find('\n', at) + 1;
  }
  size_t end = at;
  for (int line = 0; line < 16 && end != std::string::npos; ++line) end = out.find('\n', end) + 1;
  return out.substr(at, end - at);
}

// One line of a dump, from 1.
std::string DumpLine(const std::string& dump, int line) {
  size_t at = 0;
  for (int i = 1; i < line; ++i) at = dump.find('\n', at) + 1;
  return dump.substr(at, dump.find('\n', at) - at);
}

// The count includes the descriptor the directory iterator itself holds while it runs. It is the
// same extra one in each call, so counts may be compared with each other but not read as absolute
// numbers.
int OpenDescriptorCount() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

// GoogleTest builds a new fixture for each test, so no settings file carries over from one test to
// the next. Several runs inside one test do share the directory.
class MenuSim : public ::testing::Test {
  ScopedTempDir dir_;
};

// The screen for an all-zero record: 16 rows of 40 columns, with the high score right-aligned in
// six columns after "HIGH:".
const char kFirstScreen[] =
    "= Gurdo for LX ver 1.02 =   (Linux port)\n"
    "                                        \n"
    "   ███           █                      \n"
    "   █             █      for             \n"
    "           ███ ███ ███   95/100/200LX   \n"
    "   █ █ █ █ █   █ █ █ █                  \n"
    "   ███ ███ █   ███ ███                  \n"
    "                                        \n"
    "              HIGH:     0               \n"
    "                                        \n"
    "         RPN 1 2 3 4 PLAYER(S)          \n"
    "                                        \n"
    "           CONTEST    TEAM              \n"
    "                                        \n"
    "         SOUND ON    SOUND OFF          \n"
    "                              [ESC]/[CR]\n";

// In the cursor's row the choices are b, with B on the current one; in the other rows only the
// current choice is marked, with r. Zero players puts B on RPN (columns 9 to 11, from 0), and zero
// contest and sound put r on TEAM and SOUND OFF.
const char kFirstAttrs[] =
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr\n"
    "........................................\n"
    "........................................\n"
    "........................................\n"
    "...................................rr...\n"
    "........................................\n"
    "........................................\n"
    "........................................\n"
    "........................................\n"
    "........................................\n"
    ".........BBB.b.b.b.b....................\n"
    "........................................\n"
    ".....................rrrrrrr............\n"
    "........................................\n"
    ".....................rrrrrrrrr..........\n"
    "........................................\n";

}  // namespace

TEST_F(MenuSim, FirstStartShowsTitleAndMenuAndEnterWritesTheRecord) {
  const SimRun run = RunScript("screen\nattrs\ntype \\r\nwait 0\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("stdout: Gurdo for LX ver 1.02", 0), 0u) << run.out;
  EXPECT_EQ(Dump(run.out, "screen"), kFirstScreen);
  EXPECT_EQ(Dump(run.out, "attrs"), kFirstAttrs);
  // A record of zeros is valid as it stands, since the check byte of score 0 is 0, so the defaults
  // for an invalid record do not come into play here.
  EXPECT_EQ(ReadFileBytes(kFile), std::string(8, '\0'));
}

TEST_F(MenuSim, EscRightAfterTheFileWasCreatedLeavesItEmpty) {
  const SimRun run = RunScript("wait 5\ntype \\e\n");
  EXPECT_EQ(run.status, 0);
  // "exit 1\n" is 7 characters long, so this tests the very end of the output.
  EXPECT_EQ(run.out.substr(run.out.size() - 7), "exit 1\n");
  EXPECT_TRUE(std::filesystem::exists(kFile));
  EXPECT_EQ(ReadFileBytes(kFile), "");
}

// The keys move the choices away from the disk's contest 1 and sound 0, so a save on Esc would
// change those bytes.
TEST_F(MenuSim, EscAfterChangedChoicesLeavesAValidRecordAsItWas) {
  const std::string on_disk = RecordBytes(2, 1, 0, 4560) + "tail";
  WriteFileBytes(kFile, on_disk);
  const SimRun run = RunScript("type M M{down}{right}{down}{left}\nwait 2\ntype \\e\n");
  EXPECT_EQ(run.out.substr(run.out.size() - 7), "exit 1\n");
  EXPECT_EQ(ReadFileBytes(kFile), on_disk);
}

TEST_F(MenuSim, InvalidRecordOpensOnTheDefaultsAndIsReplaced) {
  // Five players is one above the highest valid number, while the check byte fits score 0, so the
  // player count alone makes the record invalid. The defaults are then one player, CONTEST and
  // SOUND ON.
  WriteFileBytes(kFile, RecordBytes(5, 0, 0, 0));
  const SimRun run = RunScript("screen\nattrs\ntype \\r\nwait 0\n");
  const std::string attrs = Dump(run.out, "attrs");
  EXPECT_EQ(DumpLine(attrs, 11), ".........bbb.B.b.b.b....................");
  EXPECT_EQ(DumpLine(attrs, 13), "...........rrrrrrr......................");
  EXPECT_EQ(DumpLine(attrs, 15), ".........rrrrrrrrr......................");
  EXPECT_EQ(DumpLine(Dump(run.out, "screen"), 9), "              HIGH:     0               ");
  EXPECT_EQ(ReadFileBytes(kFile), RecordBytes(1, 1, 1, 0));
}

TEST_F(MenuSim, AValidRecordIsShownAndWrittenBackWithContestAsOne) {
  // Contest 7 passes the validity test, which does not look at that byte. The menu treats it as
  // CONTEST and saves it as 1; the tail survives because a save overwrites only the first 8 bytes.
  WriteFileBytes(kFile, RecordBytes(2, 7, 0, 4560) + "tail");
  const SimRun run = RunScript("screen\nattrs\ntype \\r\nwait 0\n");
  EXPECT_EQ(DumpLine(Dump(run.out, "screen"), 9), "              HIGH:  4560               ");
  const std::string attrs = Dump(run.out, "attrs");
  EXPECT_EQ(DumpLine(attrs, 11), ".........bbb.b.B.b.b....................");
  EXPECT_EQ(DumpLine(attrs, 13), "...........rrrrrrr......................");
  EXPECT_EQ(DumpLine(attrs, 15), ".....................rrrrrrrrr..........");
  EXPECT_EQ(ReadFileBytes(kFile), RecordBytes(2, 1, 0, 4560) + "tail");
}

TEST_F(MenuSim, HighlightFollowsTheCursorAndCapitalHMovesUp) {
  // Down, then a small h (nothing), then a capital H (Up).
  const SimRun run = RunScript("type {down}\nattrs\ntype h\nattrs\ntype H\nattrs\n");
  const std::string in_row_2 = Dump(run.out, "attrs", 1);
  EXPECT_EQ(DumpLine(in_row_2, 11), ".........rrr............................");
  EXPECT_EQ(DumpLine(in_row_2, 13), "...........bbbbbbb...BBBBBBB............");
  EXPECT_EQ(DumpLine(in_row_2, 15), ".....................rrrrrrrrr..........");
  // Whole dumps are compared, so a small h that changed any row would be noticed. The last dump
  // must equal the first screen's, which shows that moving away and back leaves no trace.
  EXPECT_EQ(Dump(run.out, "attrs", 2), in_row_2);
  EXPECT_EQ(Dump(run.out, "attrs", 3), kFirstAttrs);
}

TEST_F(MenuSim, MarksAreShownForEverySeatWhateverThePlayers) {
  // Four steps right from RPN reach seat 4, where the space sets a mark; one step left marks seat
  // 3, and two more end on 1. The marks stand in columns 19 and 17, above those digits, though
  // only one player is chosen.
  const SimRun run =
      RunScript("type {right}{right}{right}{right}\\s{left}\\s{left}{left}\nscreen\nattrs\n");
  const std::string screen = Dump(run.out, "screen");
  EXPECT_EQ(DumpLine(screen, 10), "                 H H                    ");
  EXPECT_EQ(DumpLine(Dump(run.out, "attrs"), 11), ".........bbb.B.b.b.b....................");
}

TEST_F(MenuSim, NoteKeysFollowTheSoundChoiceBeingEdited) {
  // The all-zero record of a first start has sound off.
  const SimRun run = RunScript(
      "type 5\nwait 3\nsound\n"
      "type {down}{down}{left}\nsound\n"
      "type 9\nwait 4\ntype {right}\nsound\n");
  // Each dump lists only the events since the one before, and its header gives the time and their
  // number. With sound off, key 5 sets a tone but never turns it on. After {left} picks SOUND ON,
  // key 9 does both at time 3, and the arrow 4 later turns it off at 7.
  const std::string expected =
      "sound @3 1\n"
      "0 tone 1522\n"
      "sound @3 3\n"
      "3 off\n3 off\n3 off\n"
      "sound @7 3\n"
      "3 tone 1016\n3 on\n7 off\n";
  // An arrow is "0, code": the 0 is no key, the code closes the gate.
  EXPECT_EQ(run.out.substr(run.out.find("sound @")), expected);
}

TEST_F(MenuSim, AFreshRunClosesTheFileThatAnEscRunLeftOpen) {
  const SimRun first = RunScript("type \\e\n");
  ASSERT_EQ(first.out.substr(first.out.size() - 7), "exit 1\n");
  // The baseline is taken after an Esc run, so it already includes the settings file that run left
  // open. Each later run must close that one before leaving its own open; otherwise the count
  // would grow by one a round.
  const int after_first = OpenDescriptorCount();
  for (int run = 0; run < 3; ++run) {
    WriteFileBytes(kFile, RecordBytes(3, 1, 1, 20));
    RunScript("type \\e\n");
    EXPECT_EQ(OpenDescriptorCount(), after_first) << "run " << run;
  }
  // Enter must still save properly after the runs that ended with Esc: {right} takes the 3 players
  // on disk to 4, and the other fields come back unchanged.
  RunScript("type {right}\\r\nwait 0\n");
  EXPECT_EQ(ReadFileBytes(kFile), RecordBytes(4, 1, 1, 20));
}
