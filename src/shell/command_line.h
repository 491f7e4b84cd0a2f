// The command line of gurdo: the options it takes, and what a given command
// line asks for. Without arguments it asks for the program as it is.
#pragma once

#include <string>

struct CommandLine {
  enum Action { kPlay, kHelp, kVersion, kError };
  Action action = kPlay;
  bool window = false;      // --window: play in a desktop window
  std::string look;         // --look NAME: the window's look
  std::string record_path;  // --record FILE
  std::string replay_path;  // --replay FILE
  std::string error;        // kError: what is wrong, for one line on standard error
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

// For --help and --version, on standard output.
std::string HelpText();
std::string VersionText();

// The exit status for a command line that is not understood, or a file it
// names that cannot be used.
inline constexpr int kUsageExitCode = 2;
