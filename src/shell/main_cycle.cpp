// The main cycle. Until the setup menu exists this is a holding screen that
// waits for ESC and leaves.
#include "console/devices.h"
#include "console/screen.h"
#include "console/texts.h"
#include "shell/shell.h"

void MainCycle() {
  ClearScreen();
  SetAttrKind(2);
  GotoXY(11, 1);
  PutText(BoardTitle);
  SetAttrKind(1);
  GotoXY(1, 8);
  PutText("  Setup menu not built yet: ESC quits");
  for (;;) {
    if (PollKey() == kKeyEsc) ExitToDos(SavedVideoMode);
  }
}
