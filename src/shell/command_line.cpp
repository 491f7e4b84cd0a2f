// The options as a table, read by the parser and by --help alike.
#include "shell/command_line.h"

#include <filesystem>
#include <string_view>

#include "pc/text/shown_text.h"

#ifndef GURDO_EDITION_VERSION
// Used only when the build passes no version of its own. It has to be a string literal, because
// VersionText joins it to its neighbours at compile time.
#define GURDO_EDITION_VERSION "0"
#endif

namespace {

// Each value needs a row in kOptions and a case in ParseCommandLine's switch. Without the row the
// word is refused as unknown; without the case it would be accepted and do nothing.
enum class Option { kHelp, kVersion, kWindow, kLook, kRecord, kReplay, kDataHome, kHost, kJoin, kCode, kSite, kNoPredict };

struct KnownOption {
  Option option;
  std::string_view name;
  // The form also steers the parser: "FILE" must be given, "[PORT]" may be left out. The same text
  // appears in --help and in the "needs a" message.
  std::string_view argument;  // empty: takes none
  std::string_view help;
};

// option            name         argument  help
constexpr KnownOption kOptions[] = {
    {Option::kHelp,    "--help",    "",     "show this help and leave"},
    {Option::kVersion, "--version", "",     "show the program's version and this edition's, and leave"},
    {Option::kWindow,  "--window",  "",     "play in a desktop window instead of this terminal"},
    {Option::kLook,    "--look",    "NAME", "the window's look: grey, green, amber or lcd"},
    {Option::kRecord,  "--record",  "FILE", "play as usual and write the session to FILE as it goes"},
    {Option::kReplay,  "--replay",  "FILE", "play the recording FILE back at its own speed"},
    {Option::kDataHome, "--data-home", "",  "keep gurdo.cfg in the user's data folder (see below)"},
    {Option::kHost,    "--host",    "[PORT]", "host a game room on PORT (7681) and play in it"},
    {Option::kJoin,    "--join",    "URL",  "take a seat in the room at URL (ws://HOST:PORT/CODE)"},
    {Option::kCode,    "--code",    "CODE", "with --host: the room's code instead of a random one"},
    {Option::kSite,    "--site",    "DIR",  "with --host: serve the page from DIR (the installed one)"},
    {Option::kNoPredict, "--no-predict", "", "in a room's game: show own keys only once the relay has them"},
};

// An argument in brackets may be left out: it is then the next word only
// if that is a number.
bool Optional(const KnownOption& known) { return !known.argument.empty() && known.argument[0] == '['; }

// One to five digits, no sign or spaces. The length limit keeps std::stoi from overflowing: 99999
// passes here and is left to the port's range check, 123456 is no number at all.
bool IsNumber(std::string_view word) {
  return !word.empty() && word.size() <= 5 && word.find_first_not_of("0123456789") == std::string_view::npos;
}

// Only the exact name matches, so abbreviations are unknown options. The result points into the
// static table and stays good; null means no such option.
const KnownOption* FindOption(std::string_view name) {
  for (const KnownOption& known : kOptions) {
    if (known.name == name) return &known;
  }
  return nullptr;
}

// Starts from a fresh CommandLine, so nothing set by the options before the faulty one reaches the
// caller.
CommandLine Refused(const std::string& what) {
  CommandLine line;
  line.action = CommandLine::kError;
  line.error = what + " (gurdo --help lists the options)";
  return line;
}

}  // namespace

// Reads the words from left to right and stops at the first one it must refuse; checks between
// options wait until all are read, so their order doesn't matter. An option given twice keeps its
// last value.
CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  bool help = false;
  bool version = false;
  // Kept apart from line.site_dir, so the check against --host depends on the option having been
  // typed, not on what the field holds.
  bool site_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    // A bare "--" ends up here too and is refused as an unknown option, while "-" alone or an
    // empty word counts as an unexpected argument.
    if (word.size() < 3 || word.substr(0, 2) != "--") {
      if (word.size() > 1 && word[0] == '-') return Refused("unknown option '" + ShownText(word) + "'");
      return Refused("unexpected argument '" + ShownText(word) + "'");
    }
    // --name=value or --name value
    const size_t equals = word.find('=');
    // Without "=" the position is npos, and substr then yields the whole word.
    const std::string_view name = word.substr(0, equals);
    const KnownOption* known = FindOption(name);
    if (known == nullptr) return Refused("unknown option '" + ShownText(name) + "'");
    std::string value;
    if (known->argument.empty()) {
      if (equals != std::string_view::npos) {
        return Refused("option '" + std::string(name) + "' takes no argument");
      }
    } else if (equals != std::string_view::npos) {
      value = std::string(word.substr(equals + 1));
    } else if (i + 1 < argc && (!Optional(*known) || IsNumber(argv[i + 1]))) {
      // Stepping i keeps the loop from reading the value again as an option. A required argument
      // takes the next word whatever it looks like: "--record --window" records to a file named
      // "--window". "--host --window" leaves the second word alone, since it is not a number.
      value = argv[++i];
    }
    // Catches both a missing last word and an empty "--look=", so the tests for empty strings
    // after the loop can take empty as not given. "--host=" passes and means the same as "--host".
    if (!known->argument.empty() && !Optional(*known) && value.empty()) {
      return Refused("option '" + std::string(name) + "' needs a " + std::string(known->argument));
    }
    switch (known->option) {
      case Option::kHelp: help = true; break;
      case Option::kVersion: version = true; break;
      case Option::kWindow: line.window = true; break;
      case Option::kLook: line.look = value; break;
      case Option::kRecord: line.record_path = value; break;
      case Option::kReplay: line.replay_path = value; break;
      case Option::kDataHome: line.data_home = true; break;
      case Option::kHost:
        line.host = true;
        if (!value.empty()) {
          // IsNumber must come first, as std::stoi throws on text without digits. "--host=80x", 0
          // and 70000 are all refused here; with no value, host_port keeps its default.
          if (!IsNumber(value) || std::stoi(value) < 1 || std::stoi(value) > 65535) {
            return Refused("--host: the port is a number from 1 to 65535");
          }
          line.host_port = std::stoi(value);
        }
        break;
      case Option::kJoin: line.join_url = value; break;
      case Option::kCode: line.room_code = value; break;
      case Option::kSite: line.site_dir = value; site_given = true; break;
      case Option::kNoPredict: line.no_predict = true; break;
    }
  }
  // Help wins over version, and both skip the checks on combinations: "--help --record a --replay
  // b" still shows the help. A word refused in the loop has already returned.
  if (help) {
    line.action = CommandLine::kHelp;
  } else if (version) {
    line.action = CommandLine::kVersion;
  } else if (!line.record_path.empty() && !line.replay_path.empty()) {
    return Refused("--record and --replay cannot go together");
  } else if (line.host && !line.join_url.empty()) {
    return Refused("--host and --join cannot go together");
  } else if ((line.host || !line.join_url.empty()) && !line.replay_path.empty()) {
    return Refused("--replay plays a recording, not a room");
  } else if (!line.room_code.empty() && !line.host) {
    return Refused("--code names the room of --host");
  } else if (site_given && !line.host) {
    return Refused("--site names the page of --host");
  } else if (line.no_predict && !line.host && line.join_url.empty()) {
    return Refused("--no-predict is for a room's game (--host or --join)");
  }
  return line;
}

// Relative or empty values are passed over, so the folder never depends on the current directory.
// With neither usable the result is empty, which SetSettingsFolder takes as the current directory.
std::string DataHomeFolder(const char* xdg_data_home, const char* home) {
  if (xdg_data_home != nullptr && xdg_data_home[0] == '/') return std::string(xdg_data_home) + "/gurdo";
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/gurdo";
  return "";
}

std::string InstalledSiteDir(const std::string& program) {
  if (program.empty()) return GURDO_DEFAULT_SITE_DIR;
  // Drops the program's name and its folder: /usr/bin/gurdo gives /usr, and so
  // /usr/share/gurdo/site.
  const std::filesystem::path above = std::filesystem::path(program).parent_path().parent_path();
  // Installed under a prefix, then built from source (build/gurdo beside
  // build-web/site, as make web makes it).
  for (const std::filesystem::path& site : {above / "share" / "gurdo" / "site", above / "build-web" / "site"}) {
    // With an error code to fill, a path that can't be examined counts as not found instead of
    // throwing.
    std::error_code error;
    if (std::filesystem::is_regular_file(site / "index.html", error)) return site.string();
  }
  return GURDO_DEFAULT_SITE_DIR;
}

std::string HelpText() {
  std::string text =
      "Usage: gurdo [OPTION]...\n"
      "A digit-shooting game for one to four players at one keyboard, and an RPN\n"
      "calculator. Without options it plays in this terminal.\n"
      "\n";
  for (const KnownOption& known : kOptions) {
    std::string left = "  " + std::string(known.name);
    if (!known.argument.empty()) left += " " + std::string(known.argument);
    // Pads the left column to 19 characters, but would also cut a longer one. The longest now, "
    // --record FILE", has 15.
    left.resize(19, ' ');
    text += left + std::string(known.help) + "\n";
  }
  text +=
      "\n"
      "A room's players each play on their own device: the host runs the menu,\n"
      "the others aim and fire at their seats; --record writes the room's log.\n"
      "In a room's game each device shows its own keys at once and puts its\n"
      "picture right when the others' keys come (--no-predict: as the relay says).\n"
      "The host also serves the page on its port: a browser joins by the link\n"
      "it prints, http://HOST:PORT/?join=ws://HOST:PORT/CODE.\n"
      "A recording is a gurdo-sim script: gurdo-sim FILE replays it on a simulated\n"
      "PC. The settings and the high score are kept in gurdo.cfg in the current\n"
      "directory; with --data-home in $XDG_DATA_HOME/gurdo/ (else\n"
      "~/.local/share/gurdo/), made when first needed.\n"
      "\n"
      "Game pads, in the window and the terminal: each pad plugged in takes the\n"
      "next free seat, 1 to 4. In a game the D-pad, the left stick and the\n"
      "shoulder buttons are the seat's aim key, A, B, X and Y its fire key, Start\n"
      "and Back Esc. Elsewhere the D-pad and stick are the arrows, A and Start\n"
      "Enter, B and Back Esc, X Space; at a Y/N question A is Y and B is N. The\n"
      "calculator takes no pad. SDL_GAMECONTROLLERCONFIG adds mappings, and so\n"
      "does the file SDL_GAMECONTROLLERCONFIG_FILE names (else\n"
      "~/.config/gurdo/gamecontrollerdb.txt).\n"
      "\n"
      "The keys and the rest: man 6 gurdo.\n";
  return text;
}

std::string VersionText() {
  return "gurdo 1.02\nGurdo for Linux " GURDO_EDITION_VERSION "\n";
}
