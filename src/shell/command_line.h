// The command line of gurdo: the options it takes, and what a given command
// line asks for. Without arguments it asks for the program as it is.
#pragma once

#include <string>

// Where an installed page's site is when it is not beside the program (see
// InstalledSiteDir), served by --host unless --site names another.
#ifndef GURDO_DEFAULT_SITE_DIR
#define GURDO_DEFAULT_SITE_DIR "/usr/share/gurdo/site"
#endif

struct CommandLine {
  enum Action { kPlay, kHelp, kVersion, kError };
  Action action = kPlay;
  bool window = false;      // --window: play in a desktop window
  std::string look;         // --look NAME: the window's look
  std::string record_path;  // --record FILE
  std::string replay_path;  // --replay FILE
  bool data_home = false;   // --data-home: the settings file in the user's data folder
  bool host = false;        // --host [PORT]: a game room hosted here, played in
  int host_port = 7681;
  std::string join_url;     // --join URL: a seat in the room there
  std::string room_code;    // --code CODE: the hosted room's code
  std::string site_dir;     // --site DIR: the page the host serves; empty: the installed one
  bool no_predict = false;  // --no-predict: a room's game played as the relay says, not ahead
  std::string error;        // kError: what is wrong, for one line on standard error
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

// The folder --data-home keeps gurdo.cfg in: $XDG_DATA_HOME/gurdo, else
// $HOME/.local/share/gurdo (each given here, nullptr when unset). A
// relative XDG_DATA_HOME is not one (it is then as if unset); empty when
// HOME is not an absolute path either.
std::string DataHomeFolder(const char* xdg_data_home, const char* home);

// The page installed with the program at `program` (its own path):
// share/gurdo/site beside the folder it is in, as make install and the
// package put it (/usr/games/gurdo: /usr/share/gurdo/site), or in a source
// build the page make web built beside it (build/gurdo: build-web/site),
// the first that has an index.html; else GURDO_DEFAULT_SITE_DIR.
std::string InstalledSiteDir(const std::string& program);

// For --help and --version, on standard output.
std::string HelpText();
std::string VersionText();

// The exit status for a command line that is not understood, or a file it
// names that cannot be used.
inline constexpr int kUsageExitCode = 2;
