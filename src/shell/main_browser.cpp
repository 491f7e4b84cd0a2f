// gurdo in a web page: the program on the browser machine, on its own or
// on a seat of the game room its address names (?join=ws://HOST:PORT/CODE),
// where in a game it runs ahead of the relay unless the player said not to.
#include <string>

#include "frontends/page/browser_machine.h"
#include "frontends/page/fiber_check.h"
#include "frontends/page/page_calls.h"
#include "frontends/page/page_room_run.h"
#include "frontends/page/settings_mirror.h"
#include "shell/command_line.h"
#include "shell/program_records.h"
#include "shell/shell.h"

int main() {
  // For the page's tests: moments of a stack of its own put back here.
  if (PageCheckName() == "fiber") PageStdout(FiberCheckText());
  static PageRoomRun room;
  SteppedInput* input = nullptr;
  if (const std::string url = PageJoinAddress(); !url.empty()) {
    std::string error;
    // The stored record is named to the room if this page turns out its host.
    const std::optional<std::string> stored = PageLoadSettings();
    const std::optional<std::string> own =
        stored ? std::optional<std::string>(BytesForStorageText(*stored)) : std::nullopt;
    room.Session().AskToRunAhead(PageOwnKeysAtOnce());
    if (!room.Join(url, own, error)) {
      PageShowRoom("Cannot join the room: " + error + ".");
      PageExit(kUsageExitCode);
    }
    input = room.Session().Input();
  }
  static BrowserMachine machine(input, input != nullptr ? &room.Session() : nullptr);
  room.Session().WatchScreen(machine.ScreenMemory());
  // Running ahead, the program is on a stack of its own whose moments the
  // session saves and puts back.
  if (room.Session().RunsAhead()) machine.RewindWith(&room.Session());
  machine.Run(RunProgram, TheProgramMemory());
}
