// The command line: what each option asks for, and each way of getting it
// wrong, with the one line said about it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/command_line.h"
#include "support/temp_dir.h"

namespace {

// One row of the table. Rows that expect kError have only action and error compared, so their
// other fields stay at false and "" even where an option before the fault had set something, as
// --window does in LookWithoutName.
struct CommandLineCase {
  const char* name;
  // What ParseCommandLine sees from index 1 on; the test puts "gurdo" in front as index 0.
  std::vector<const char*> arguments;  // after the program's name
  CommandLine::Action action;
  bool window;
  const char* look;
  const char* record_path;
  const char* replay_path;
  const char* error;  // without the pointer to --help
};

// Each row runs as a test of its own. The rows also fix the order of precedence: --help wins
// though --version came first, an option that needs a value takes the next word even if that is
// "--help", and of two faults the first is reported. Bytes that a terminal could act on, and bytes
// outside ASCII, are expected back as visible escapes: 0x1B as \e, 0x07 as \x07, 0xC3 as \xC3.
const CommandLineCase kCases[] = {
    // name                 arguments                                action                 window look    record   replay   error
    {"NoArguments",         {},                                      CommandLine::kPlay,    false, "",     "",      "",      ""},
    {"Help",                {"--help"},                              CommandLine::kHelp,    false, "",     "",      "",      ""},
    {"HelpAfterOthers",     {"--record", "a", "--help"},             CommandLine::kHelp,    false, "",     "a",     "",      ""},
    {"HelpBeforeVersion",   {"--version", "--help"},                 CommandLine::kHelp,    false, "",     "",      "",      ""},
    {"Version",             {"--version"},                           CommandLine::kVersion, false, "",     "",      "",      ""},
    {"Window",              {"--window"},                            CommandLine::kPlay,    true,  "",     "",      "",      ""},
    {"WindowWithLook",      {"--window", "--look", "amber"},         CommandLine::kPlay,    true,  "amber", "",     "",      ""},
    {"LookWithEquals",      {"--look=green"},                        CommandLine::kPlay,    false, "green", "",     "",      ""},
    {"Record",              {"--record", "game.txt"},                CommandLine::kPlay,    false, "",     "game.txt", "",   ""},
    {"RecordWithEquals",    {"--record=game.txt"},                   CommandLine::kPlay,    false, "",     "game.txt", "",   ""},
    {"RecordNamedLikeOption", {"--record", "--help"},                CommandLine::kPlay,    false, "",     "--help", "",     ""},
    {"Replay",              {"--replay", "game.txt"},                CommandLine::kPlay,    false, "",     "",      "game.txt", ""},
    {"ReplayInWindow",      {"--window", "--replay", "g"},           CommandLine::kPlay,    true,  "",     "",      "g",     ""},
    {"UnknownOption",       {"--colour"},                            CommandLine::kError,   false, "",     "",      "",      "unknown option '--colour'"},
    {"UnknownWithValue",    {"--colour=red"},                        CommandLine::kError,   false, "",     "",      "",      "unknown option '--colour'"},
    {"ShortOption",         {"-h"},                                  CommandLine::kError,   false, "",     "",      "",      "unknown option '-h'"},
    {"PlainArgument",       {"game.txt"},                            CommandLine::kError,   false, "",     "",      "",      "unexpected argument 'game.txt'"},
    {"DoubleDashAlone",     {"--"},                                  CommandLine::kError,   false, "",     "",      "",      "unknown option '--'"},
    {"RecordWithoutFile",   {"--record"},                            CommandLine::kError,   false, "",     "",      "",      "option '--record' needs a FILE"},
    {"RecordEmptyFile",     {"--record="},                           CommandLine::kError,   false, "",     "",      "",      "option '--record' needs a FILE"},
    {"ReplayWithoutFile",   {"--replay"},                            CommandLine::kError,   false, "",     "",      "",      "option '--replay' needs a FILE"},
    {"LookWithoutName",     {"--window", "--look"},                  CommandLine::kError,   false, "",     "",      "",      "option '--look' needs a NAME"},
    {"ValueForPlainOption", {"--window=yes"},                        CommandLine::kError,   false, "",     "",      "",      "option '--window' takes no argument"},
    {"RecordAndReplay",     {"--record", "a", "--replay", "b"},      CommandLine::kError,   false, "",     "",      "",      "--record and --replay cannot go together"},
    {"NoPredictOutsideARoom", {"--no-predict"},                     CommandLine::kError,   false, "",     "",      "",      "--no-predict is for a room's game (--host or --join)"},
    {"NoPredictInARoom",    {"--join", "ws://h:1/code", "--no-predict"}, CommandLine::kPlay, false, "",     "",      "",      ""},
    {"FirstFaultNamed",     {"--bad", "--record"},                   CommandLine::kError,   false, "",     "",      "",      "unknown option '--bad'"},
    {"EscapesInOptionShown", {"--\x1b]2;x\x07"},                    CommandLine::kError,   false, "",     "",      "",      "unknown option '--\\e]2;x\\x07'"},
    {"EscapesInArgumentShown", {"\x1b[2J\xc3\xa9"},                   CommandLine::kError,   false, "",     "",      "",      "unexpected argument '\\e[2J\\xC3\\xA9'"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CommandLineCase. Without it a failing row would be shown as a dump of the struct's bytes.
void PrintTo(const CommandLineCase& row, std::ostream* out) { *out << row.name; }

// Empty on purpose: the base supplies GetParam(), and the suite needs no state between rows.
class CommandLineTable : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTable, AsksForWhatItSays) {
  const CommandLineCase& row = GetParam();
  // The vector has no null pointer at its end, unlike the argv of main, so the count passed along
  // is the only bound on it.
  std::vector<const char*> argv = {"gurdo"};
  argv.insert(argv.end(), row.arguments.begin(), row.arguments.end());
  const CommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  EXPECT_EQ(line.action, row.action);
  // The whole message is compared, suffix included: "-h" must give "unknown option '-h' (gurdo
  // --help lists the options)". The return skips the fields below, which error rows do not
  // describe.
  if (row.action == CommandLine::kError) {
    EXPECT_EQ(line.error, std::string(row.error) + " (gurdo --help lists the options)");
    return;
  }
  // Help and version rows come through here too, so options read before --help must still be kept:
  // HelpAfterOthers expects record_path "a".
  EXPECT_EQ(line.error, "");
  EXPECT_EQ(line.window, row.window);
  EXPECT_EQ(line.look, row.look);
  EXPECT_EQ(line.record_path, row.record_path);
  EXPECT_EQ(line.replay_path, row.replay_path);
}

// The last argument names each test after its row, as in
// Cases/CommandLineTable.AsksForWhatItSays/Window, in place of a bare index. Row names must
// therefore be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLineTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CommandLineCase>& row) {
                           return std::string(row.param.name);
                         });

TEST(CommandLineHelp, NamesEveryOptionOnALineOfItsOwnWithinEightyColumns) {
  const std::string help = HelpText();
  for (const char* option :
       {"--help", "--version", "--window", "--look NAME", "--record FILE", "--replay FILE",
        "--data-home"}) {
    // The newline and two spaces tie the option to the start of an indented line, so a mention
    // inside another option's description does not count. The space after it stops a longer option
    // with the same beginning from matching.
    EXPECT_NE(help.find("\n  " + std::string(option) + " "), std::string::npos) << option;
  }
  // Walks the text line by line, counting bytes without the newline. It relies on the text ending
  // in a newline: end + 1 then equals the size and the loop stops.
  size_t start = 0;
  while (start < help.size()) {
    const size_t end = help.find('\n', start);
    EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
    start = end + 1;
  }
}

TEST(CommandLineDataHome, IsAnOptionOfItsOwnBesideTheOthers) {
  // --record stands right after --data-home to show that --data-home takes no value: if it
  // swallowed the next word, record_path would not become "g.txt".
  const char* argv[] = {"gurdo", "--window", "--data-home", "--record", "g.txt"};
  const CommandLine line = ParseCommandLine(5, argv);
  EXPECT_EQ(line.action, CommandLine::kPlay);
  EXPECT_TRUE(line.data_home);
  EXPECT_TRUE(line.window);
  EXPECT_EQ(line.record_path, "g.txt");
  const char* plain[] = {"gurdo", "--window"};
  EXPECT_FALSE(ParseCommandLine(2, plain).data_home);
  const char* with_value[] = {"gurdo", "--data-home=/tmp"};
  EXPECT_EQ(ParseCommandLine(2, with_value).error,
            "option '--data-home' takes no argument (gurdo --help lists the options)");
}

// An absolute XDG_DATA_HOME wins, even with no HOME. If it is unset, empty or relative, an
// absolute HOME is used with /.local/share added. With neither, the result is empty.
TEST(CommandLineDataHome, IsTheDataFolderOfTheUserAsTheEnvironmentNamesIt) {
  struct Case {
    const char* xdg_data_home;  // nullptr: unset
    const char* home;
    const char* folder;
  };
  const Case cases[] = {
      // XDG_DATA_HOME      HOME            folder
      {"/data/me",          "/home/me",     "/data/me/gurdo"},
      {nullptr,             "/home/me",     "/home/me/.local/share/gurdo"},
      {"",                  "/home/me",     "/home/me/.local/share/gurdo"},
      {"relative/share",    "/home/me",     "/home/me/.local/share/gurdo"},
      {nullptr,             nullptr,        ""},
      {nullptr,             "me",           ""},
      {"/data/me",          nullptr,        "/data/me/gurdo"},
  };
  for (const Case& c : cases) {
    // Streaming a null const char* is undefined behaviour, so unset variables are replaced by a
    // text for the message.
    EXPECT_EQ(DataHomeFolder(c.xdg_data_home, c.home), c.folder)
        << (c.xdg_data_home ? c.xdg_data_home : "(unset)") << " " << (c.home ? c.home : "(unset)");
  }
}

// --host serves the page installed beside the program (games/ or bin/ and
// share/gurdo/site under one prefix), else the usual place.
TEST(CommandLineSite, IsThePageInstalledBesideTheProgram) {
  const ScopedTempDir dir;
  const std::filesystem::path prefix = dir.path() / "usr";
  std::filesystem::create_directories(prefix / "games");
  std::filesystem::create_directories(prefix / "share/gurdo/site");
  // No file is created at this path, so the lookup has to work from the path's text: two levels up
  // from usr/games/gurdo is the prefix usr.
  const std::string program = (prefix / "games/gurdo").string();
  EXPECT_EQ(InstalledSiteDir(program), GURDO_DEFAULT_SITE_DIR) << "a site without its page";
  // The temporary stream is closed at the end of this statement, so the page is on disk before the
  // next lookup.
  std::ofstream(prefix / "share/gurdo/site/index.html") << "<!doctype html>";
  EXPECT_EQ(InstalledSiteDir(program), (prefix / "share/gurdo/site").string());
  EXPECT_EQ(InstalledSiteDir((dir.path() / "elsewhere/bin/gurdo").string()), GURDO_DEFAULT_SITE_DIR);
  EXPECT_EQ(InstalledSiteDir(""), GURDO_DEFAULT_SITE_DIR);
}

// A source build's program (build/gurdo) serves the page make web built
// beside its build folder (build-web/site); an installed page comes first.
TEST(CommandLineSite, IsThePageBuiltBesideASourceBuild) {
  const ScopedTempDir dir;
  const std::filesystem::path source = dir.path() / "gurdo-src";
  std::filesystem::create_directories(source / "build");
  std::filesystem::create_directories(source / "build-web/site");
  // The program again sits one folder below the base, so gurdo-src serves both as the source
  // folder and as an install prefix.
  const std::string program = (source / "build/gurdo").string();
  EXPECT_EQ(InstalledSiteDir(program), GURDO_DEFAULT_SITE_DIR) << "a page not built yet";
  std::ofstream(source / "build-web/site/index.html") << "<!doctype html>";
  EXPECT_EQ(InstalledSiteDir(program), (source / "build-web/site").string());
  // From here both pages exist under the same base, and the lookup must switch from build-web/site
  // to share/gurdo/site.
  std::filesystem::create_directories(source / "share/gurdo/site");
  std::ofstream(source / "share/gurdo/site/index.html") << "<!doctype html>";
  EXPECT_EQ(InstalledSiteDir(program), (source / "share/gurdo/site").string());
}

// The desktop menu starts the window with the settings in the data folder,
// not in whatever folder the launcher starts in.
TEST(CommandLineDataHome, IsWhatTheDesktopEntryAsksFor) {
  std::ifstream entry(std::string(GURDO_SOURCE_DIR) + "/data/gurdo.desktop");
  ASSERT_TRUE(entry) << "data/gurdo.desktop";
  std::string exec;
  for (std::string line; std::getline(entry, line);) {
    // rfind with position 0 matches only at the start of the line, and 5 is the length of "Exec=".
    // If several lines match, the last one counts.
    if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
  }
  // Splits on white space alone, without the quoting rules of desktop entries. A field code such
  // as %U would reach the parser as a plain argument and make the test fail.
  std::istringstream words(exec);
  std::vector<std::string> arguments;
  for (std::string word; words >> word;) arguments.push_back(word);
  // Stops here if no Exec line was found, since arguments[0] would then be out of range.
  ASSERT_FALSE(arguments.empty());
  EXPECT_EQ(arguments[0], "gurdo");
  std::vector<const char*> argv;
  // These pointers refer into the strings of arguments, which must not change until the parse is
  // done.
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  const CommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  EXPECT_EQ(line.action, CommandLine::kPlay) << line.error;
  EXPECT_TRUE(line.window);
  EXPECT_TRUE(line.data_home);
}

TEST(CommandLineVersion, GivesTheProgramsVersionThenTheEditions) {
  const std::string version = VersionText();
  const std::string prefix = "gurdo 1.02\nGurdo for Linux ";
  // An assertion that ends the test, because the substr below makes sense only when the prefix is
  // there.
  ASSERT_EQ(version.rfind(prefix, 0), 0u) << version;
  const std::string edition = version.substr(prefix.size());
  // The first character that is neither digit nor dot must be the last one. For an edition of
  // "1.4\n" it is found at index 3, which is size 4 less 1; any text after the newline would break
  // the equality.
  EXPECT_EQ(edition.find_first_not_of("0123456789."), edition.size() - 1) << version;
  EXPECT_EQ(edition.back(), '\n');
  // A lone newline would pass both checks above, so this one demands that a number comes before
  // it.
  EXPECT_NE(edition[0], '\n');
}

}  // namespace
