// The command line: what each option asks for, and each way of getting it
// wrong, with the one line said about it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/command_line.h"

namespace {

struct CommandLineCase {
  const char* name;
  std::vector<const char*> arguments;  // after the program's name
  CommandLine::Action action;
  bool window;
  const char* look;
  const char* record_path;
  const char* replay_path;
  const char* error;  // without the pointer to --help
};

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
    {"FirstFaultNamed",     {"--bad", "--record"},                   CommandLine::kError,   false, "",     "",      "",      "unknown option '--bad'"},
};

void PrintTo(const CommandLineCase& row, std::ostream* out) { *out << row.name; }

class CommandLineTable : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTable, AsksForWhatItSays) {
  const CommandLineCase& row = GetParam();
  std::vector<const char*> argv = {"gurdo"};
  argv.insert(argv.end(), row.arguments.begin(), row.arguments.end());
  const CommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  EXPECT_EQ(line.action, row.action);
  if (row.action == CommandLine::kError) {
    EXPECT_EQ(line.error, std::string(row.error) + " (gurdo --help lists the options)");
    return;
  }
  EXPECT_EQ(line.error, "");
  EXPECT_EQ(line.window, row.window);
  EXPECT_EQ(line.look, row.look);
  EXPECT_EQ(line.record_path, row.record_path);
  EXPECT_EQ(line.replay_path, row.replay_path);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CommandLineCase>& row) {
                           return std::string(row.param.name);
                         });

TEST(CommandLineHelp, NamesEveryOptionOnALineOfItsOwnWithinEightyColumns) {
  const std::string help = HelpText();
  for (const char* option :
       {"--help", "--version", "--window", "--look NAME", "--record FILE", "--replay FILE"}) {
    EXPECT_NE(help.find("\n  " + std::string(option) + " "), std::string::npos) << option;
  }
  size_t start = 0;
  while (start < help.size()) {
    const size_t end = help.find('\n', start);
    EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
    start = end + 1;
  }
}

TEST(CommandLineVersion, GivesTheProgramsVersionThenTheEditions) {
  const std::string version = VersionText();
  const std::string prefix = "gurdo 1.02\nGurdo for Linux ";
  ASSERT_EQ(version.rfind(prefix, 0), 0u) << version;
  const std::string edition = version.substr(prefix.size());
  EXPECT_EQ(edition.find_first_not_of("0123456789."), edition.size() - 1) << version;
  EXPECT_EQ(edition.back(), '\n');
  EXPECT_NE(edition[0], '\n');
}

}  // namespace
