// Scripts and recordings come from other people: a hostile one is refused in
// one short line with status 2, its bytes never reach the terminal raw, and
// neither an endless line nor a failed read is taken for a script.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>

#include "pc/recording/recorded_run.h"
#include "pc/recording/script_player.h"
#include "pc/sim/script_lines.h"
#include "pc/sim/sim_script.h"
#include "pc/text/shown_text.h"
#include "shell/shell.h"
#include "support/temp_dir.h"

namespace {

// std::string can repeat a single character by itself, but an escape such as `\x01` is four
// characters long.
std::string Repeated(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

TEST(ShownText, EscapesEveryByteThatIsNotPrintableAsciiAndCutsALongText) {
  const std::string eighty(80, 'a');
  // The limit is 80 characters counted after escaping, and the `... (cut)` mark comes on top of
  // it. Twenty bytes shown as `\x01` make exactly 80 and stay whole, while ten million ESC bytes
  // stop at 40 escapes of two characters. After 79 letters an ESC would need columns 80 and 81, so
  // it is dropped entirely and not split.
  const struct {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"bogus {x} ~", "bogus {x} ~"},
      {"\x1B]2;PWNED\x07\x1B[2J", "\\e]2;PWNED\\x07\\e[2J"},
      {"\r\b\\\t\n", "\\r\\b\\\\\\x09\\x0A"},
      {std::string("\0\x7F", 2), "\\x00\\x7F"},
      {"\xC3\xA9\x9B\xFF", "\\xC3\\xA9\\x9B\\xFF"},  // UTF-8 too, byte by byte
      {eighty, eighty},
      {eighty + "b", eighty + "... (cut)"},
      {std::string(79, 'a') + "\x1B", std::string(79, 'a') + "... (cut)"},  // whole escapes only
      {std::string(20, '\x01'), Repeated("\\x01", 20)},  // 80 characters: not cut
      {std::string(10000000, '\x1B'), Repeated("\\e", 40) + "... (cut)"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownText(c.bytes), c.shown) << c.shown;
}

// An input of endless zero bytes with no line end, like /dev/zero, one byte
// at a time, so that the test sees how much of it was read.
class EndlessZeros : public std::streambuf {
 public:
  size_t served = 0;

 protected:
  // The stream calls this when its buffer is used up. The buffer handed over holds one byte, so
  // the stream must come back for each further one and `served` stays an exact count.
  int_type underflow() override {
    ++served;
    zero_ = '\0';
    setg(&zero_, &zero_, &zero_ + 1);
    return traits_type::to_int_type(zero_);
  }

 private:
  char zero_ = '\0';
};

// Any error message gurdo-sim gives for a script, with its status.
struct Refusal {
  int status;
  std::string err;
};

// Runs the script inside the test process, so a stream made by the test can be the input. What the
// program prints is thrown away; only the status and the error text are kept.
Refusal RunOver(std::istream& in) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunSimScript(in, out, err, RunProgram);
  return {status, err.str()};
}

class UntrustedScript : public ::testing::Test {
  // Gives each test a folder of its own, so relative names such as escapes.txt can be written and
  // then found by the code under test.
  ScopedTempDir dir_;
};

TEST_F(UntrustedScript, AMalformedLineIsQuotedEscapedAndCutInOneLine) {
  // The 4,000 letters are below the limit for a line, so that script is refused as an unknown
  // command with its quote cut to 80 characters, not as a long line. In the unknown escape the
  // message shows the script's backslash as it is and then ESC as `\e`, which gives `\\e`. The
  // last case is one tick over the maximum.
  const struct {
    std::string script;
    std::string err;
  } cases[] = {
      {"\x1B]2;PWNED\x07\x1B[2J\n", "gurdo-sim: line 1: unknown command '\\e]2;PWNED\\x07\\e[2J'\n"},
      {"screen\ntype {\x1B[2J}\n", "gurdo-sim: line 2: unknown key {\\e[2J}\n"},
      {"type \\\x1B\n", "gurdo-sim: line 1: unknown escape '\\\\e'\n"},
      {std::string(4000, 'A') + "\n",
       "gurdo-sim: line 1: unknown command '" + std::string(80, 'A') + "... (cut)'\n"},
      {"wait 1000000001\n", "gurdo-sim: line 1: wait is at most 1000000000 ticks\n"},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.script);
    const Refusal refusal = RunOver(in);
    EXPECT_EQ(refusal.status, 2);
    EXPECT_EQ(refusal.err, c.err);

    std::istringstream recording_in(c.script);
    Recording recording;
    int line = 0;
    std::string error;
    EXPECT_FALSE(ReadRecording(recording_in, recording, line, error));
    // The recording reader returns the line and the bare message; with gurdo-sim's prefix added
    // they must be the very text gurdo-sim printed for the same script.
    EXPECT_EQ("gurdo-sim: line " + std::to_string(line) + ": " + error + "\n", c.err);
  }
}

TEST_F(UntrustedScript, ALineLongerThanAnyCommandIsRefusedBeforeItIsReadWhole) {
  EndlessZeros zeros;
  std::istream in(&zeros);
  const Refusal refusal = RunOver(in);
  EXPECT_EQ(refusal.status, 2);
  EXPECT_EQ(refusal.err, "gurdo-sim: line 1: the line is longer than 4096 bytes\n");
  // The two extra bytes are what a reader needs to accept a line of full length that ends in
  // `\r\n`. Reading more than that would mean the input was collected before its length was
  // checked.
  EXPECT_LE(zeros.served, kMaxScriptLineBytes + 2);

  EndlessZeros recording_zeros;
  std::istream recording_in(&recording_zeros);
  Recording recording;
  int line = 0;
  std::string error;
  EXPECT_FALSE(ReadRecording(recording_in, recording, line, error));
  EXPECT_EQ(line, 1);
  EXPECT_EQ(error, "the line is longer than 4096 bytes");
  EXPECT_LE(recording_zeros.served, kMaxScriptLineBytes + 2);

  // The longest line allowed, with either line end or none, is a line; a
  // byte more is too long.
  const std::string longest = "#" + std::string(kMaxScriptLineBytes - 1, 'a');
  for (const std::string& text : {longest + "\n" + longest + "\r\n" + longest,
                                  longest + "a\n", longest + "a"}) {
    std::istringstream script(text);
    // The size picks out the first text: three full lines plus one byte for `\n` and two for
    // `\r\n`. The other two are only one line long and must fail. All of them are comments, so
    // nothing but the length can decide the result.
    const bool allowed = text.size() == 3 * kMaxScriptLineBytes + 3;
    EXPECT_EQ(ReadRecording(script, recording, line, error), allowed) << line << ": " << error;
  }
}

TEST_F(UntrustedScript, ARecordingIsAtMostFourMebibytes) {
  // Comment lines of 1,024 bytes with their line ends: exactly the most.
  const std::string comment = "#" + std::string(1022, ' ') + "\n";
  std::string text;
  for (size_t i = 0; i < kMaxRecordingBytes / comment.size(); ++i) text += comment;
  // Holds only while the limit is a multiple of 1,024. It makes sure the text is right at the
  // limit, as a shorter one would leave room for the command added below.
  ASSERT_EQ(text.size(), kMaxRecordingBytes);
  Recording recording;
  int line = 0;
  std::string error;
  std::istringstream most(text + "wait 0");
  EXPECT_FALSE(ReadRecording(most, recording, line, error));
  EXPECT_EQ(line, 4097);
  EXPECT_EQ(error, "a recording is at most 4194304 bytes");
  // The same text without the command is accepted, which puts the limit itself on the allowed
  // side. It also shows that a recording of nothing but comments is read without an error.
  std::istringstream allowed(text);
  EXPECT_TRUE(ReadRecording(allowed, recording, line, error)) << line << ": " << error;
}

TEST_F(UntrustedScript, AFailedReadIsAnErrorNotTheEnd) {
  // Reading a directory fails with EISDIR, as a failing disk fails with EIO.
  const int fd = open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  FileReadBuffer buffer(fd);
  std::istream in(&buffer);
  const Refusal refusal = RunOver(in);
  EXPECT_EQ(refusal.status, 2);
  EXPECT_EQ(refusal.err, "gurdo-sim: line 1: cannot read the script: Is a directory\n");

  // The descriptor can serve a second buffer because the failed read took nothing from it. It is
  // closed once, by the test, after both readers are done.
  FileReadBuffer recording_buffer(fd);
  std::istream recording_in(&recording_buffer);
  Recording recording;
  int line = 0;
  std::string error;
  EXPECT_FALSE(ReadRecording(recording_in, recording, line, error));
  EXPECT_EQ(error, "cannot read the recording: Is a directory");
  close(fd);
}

TEST_F(UntrustedScript, AReplayOfAHostileFileIsRefusedBeforeItStarts) {
  std::ofstream("escapes.txt") << "wait 1\n\x1B]2;PWNED\x07\x1B[2J\n";
  std::filesystem::create_directory("folder");
  // Prepare puts the path before a message about a line. The folder is refused as a whole, so its
  // message has no line number. /dev/zero never ends, so that case can finish only because the
  // line limit stops the reading.
  const struct {
    const char* path;
    std::string error;
  } cases[] = {
      {"escapes.txt", "escapes.txt: line 2: unknown command '\\e]2;PWNED\\x07\\e[2J'"},
      {"/dev/zero", "/dev/zero: line 1: the line is longer than 4096 bytes"},
      {"folder", "cannot read the recording folder: it is a directory"},
  };
  for (const auto& c : cases) {
    RecordedRun run;
    std::string error;
    EXPECT_FALSE(run.Prepare("", c.path, error)) << c.path;
    EXPECT_EQ(error, c.error);
  }
}

// What the real gurdo-sim binary gives for a command line's script, its
// standard error and status.
Refusal RunBinary(const std::string& arguments) {
  // The order of the redirections matters: standard error is first sent to the pipe, and then
  // standard output alone goes to /dev/null. The other way round both would be discarded. The
  // arguments are part of a shell command, which is why a case can begin with `<`.
  FILE* pipe = popen((std::string(GURDO_SIM_PATH) + " " + arguments + " 2>&1 >/dev/null").c_str(), "r");
  std::string err;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) err.append(chunk, n);
  return {WEXITSTATUS(pclose(pipe)), err};
}

TEST_F(UntrustedScript, TheBinaryRefusesEveryHostileScriptInOneLineWithStatus2) {
  std::ofstream("escapes.txt") << "\x1B]2;PWNED\x07\x1B[2J\n";
  std::ofstream("long.txt") << std::string(10 * 1000 * 1000, 'x') << "\n";
  std::filesystem::create_directory("folder");
  const struct {
    const char* arguments;
    std::string err;
  } cases[] = {
      {"escapes.txt", "gurdo-sim: line 1: unknown command '\\e]2;PWNED\\x07\\e[2J'\n"},
      {"< escapes.txt", "gurdo-sim: line 1: unknown command '\\e]2;PWNED\\x07\\e[2J'\n"},
      {"long.txt", "gurdo-sim: line 1: the line is longer than 4096 bytes\n"},
      {"/dev/zero", "gurdo-sim: line 1: the line is longer than 4096 bytes\n"},
      {"< /dev/zero", "gurdo-sim: line 1: the line is longer than 4096 bytes\n"},
      {"folder", "gurdo-sim: cannot read folder: it is a directory\n"},
      {"< folder", "gurdo-sim: line 1: cannot read the script: Is a directory\n"},
      {"missing.txt", "gurdo-sim: cannot read missing.txt: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    const Refusal refusal = RunBinary(c.arguments);
    EXPECT_EQ(refusal.status, 2) << c.arguments;
    // Comparing the whole text also proves that there is just one line and that no raw control
    // byte got through.
    EXPECT_EQ(refusal.err, c.err) << c.arguments;
  }
}

}  // namespace
