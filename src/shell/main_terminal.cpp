// gurdo: the program in this terminal or in a window, with sound; the
// command line decides which, and whether the run is recorded or played back.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <utility>

#include "frontends/terminal/terminal_machine.h"
#include "frontends/window/window_main.h"
#include "online/lws/networked_run.h"
#include "online/protocol/room_address.h"
#include "pc/recording/recorded_run.h"
#include "pc/recording/script_recorder.h"
#include "pc/text/shown_text.h"
#include "settings/settings.h"
#include "shell/command_line.h"
#include "shell/private_settings.h"
#include "shell/program_records.h"
#include "shell/shell.h"

namespace {

int Refuse(const std::string& why) {
  std::cerr << "gurdo: " << why << '\n';
  return kUsageExitCode;
}

// The device's run in a game room, known to the program's start below.
NetworkedRun* online_run = nullptr;
// The command line, for the program started again.
char** command_line = nullptr;
// A joined device's settings folder, the host's record in it.
PrivateSettings* room_settings = nullptr;

// The room asked this device to start again: the program runs itself anew
// with the same command line, and takes its seat back by its token. Its
// settings folder goes first: the new program makes its own.
void StartAgain() {
  if (room_settings != nullptr) room_settings->Close();
  execv("/proc/self/exe", command_line);
}

// The program on a device of a game room: its screen watched for the
// room's hashes and, on the host's, for the game's seats.
void RunOnlineProgram(Machine& machine) {
  online_run->Session().WatchScreen(machine.ScreenMemory());
  RunProgram(machine);
}

// A recording names the settings file as the run starts; a replay runs on
// a private copy of the settings its recording names (or, for one that
// names none, of the user's file), so that it leaves every file as it was.
bool PrepareSettings(const CommandLine& options, RecordedRun& run, std::string& error) {
  static PrivateSettings replay_settings;  // removed when the process exits
  if (!options.record_path.empty()) run.RecordStartSettings(PeekSettingsFile());
  if (options.replay_path.empty()) return true;
  const StartSettings& named = run.PlayedSettings();
  return replay_settings.Open(named.named ? named.bytes : PeekSettingsFile(), error);
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit makes a write fail, as a full disk does (the
  // recording is cut back to its last whole line), rather than end the
  // program; SDL's audio buffer past the limit just fails to open.
  signal(SIGXFSZ, SIG_IGN);
  const CommandLine options = ParseCommandLine(argc, argv);
  command_line = argv;
  switch (options.action) {
    case CommandLine::kHelp: std::cout << HelpText(); return 0;
    case CommandLine::kVersion: std::cout << VersionText(); return 0;
    case CommandLine::kError: return Refuse(options.error);
    case CommandLine::kPlay: break;
  }
  if (!options.window && !options.look.empty()) return Refuse("--look: the look is the window's; add --window");
  std::string error;
  const LookColours* look = options.window ? WindowLook(options.look, error) : nullptr;
  if (options.window && look == nullptr) return Refuse(error);
  if (options.data_home) {
    const std::string folder = DataHomeFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (folder.empty()) return Refuse("--data-home: neither XDG_DATA_HOME nor HOME is a full path");
    SetSettingsFolder(folder);
  }
  // The settings save would write over the recording's first bytes.
  if (!options.record_path.empty() && SameFileOrPlace(options.record_path, SettingsFilePath())) {
    return Refuse("cannot write the recording " + ShownText(options.record_path) + ": it is the settings file");
  }
  if (options.host || !options.join_url.empty()) {
    if (!options.room_code.empty() && !ValidRoomCode(options.room_code)) {
      return Refuse("--code: a room code is 4 to 64 letters, digits, - and _");
    }
    static NetworkedRun online;
    online_run = &online;
    if (options.host) {
      std::error_code no_link;
      const std::string site_dir = !options.site_dir.empty()
                                       ? options.site_dir
                                       : InstalledSiteDir(std::filesystem::read_symlink("/proc/self/exe", no_link));
      const bool with_page = std::filesystem::is_regular_file(site_dir + "/index.html");
      RoomLinks links;
      if (!online.Host(options.host_port, options.room_code, site_dir, with_page, links, error)) {
        return Refuse(error);
      }
      // Said here too, for after the program's screen is gone; while it
      // shows, the room's sign beside it says the same.
      for (const std::string& address : links.addresses) std::cerr << "gurdo: the room's address: " << address << std::endl;
      for (const std::string& link : links.page_links) std::cerr << "gurdo: a browser joins at: " << link << std::endl;
      if (!with_page) {
        std::cerr << "gurdo: no page is served: " << ShownText(site_dir)
                  << " has no index.html (--site DIR names the page's site)" << std::endl;
      }
      online.Session().SetLinks(std::move(links));
    } else {
      online.Session().SetLinks({false, {options.join_url}, {}});
    }
    online.Session().AskToRunAhead(!options.no_predict);
    if (!online.Join(options.join_url, options.record_path, PeekSettingsFile(), error)) return Refuse(error);
    DeviceSession& session = online.Session();
    MomentRewinder* rewinder = session.RunsAhead() ? &session : nullptr;
    // A joined device plays on the host's settings, in a folder of its own:
    // its own gurdo.cfg is neither read nor written.
    static PrivateSettings host_settings;
    room_settings = &host_settings;
    if (!session.OwnSettings() && !host_settings.Open(session.RoomSettings(), error)) return Refuse(error);
    session.OnStartAgain(StartAgain);
    if (options.window) RunInWindow(*look, session.Input(), &session, RunOnlineProgram, TheProgramMemory(), rewinder);
    TerminalMachine machine(session.Input(), &session);
    if (rewinder != nullptr) machine.RewindWith(rewinder);
    machine.Run(RunOnlineProgram, TheProgramMemory());
  }
  RecordedRun run;
  if (!run.Prepare(options.record_path, options.replay_path, error)) return Refuse(error);
  if (!PrepareSettings(options, run, error)) return Refuse(error);
  if (options.window) RunInWindow(*look, run.Input(), nullptr, RunProgram, TheProgramMemory());
  TerminalMachine machine(run.Input());
  machine.Run(RunProgram, TheProgramMemory());
}
