// A small program on the terminal machine, for the tests and the benchmark,
// built from the program's own console procedures:
//   tone    plays the buzz (20 ticks of divisor 1522) and leaves
//   blink   shows a line of blinking cells, echoes keys, ESC leaves
//   echo    the same without blinking cells
//   overflow  the same, and '!' overflows the stack (a crash)
#include <cstring>
#include <string>

#include "console/devices.h"
#include "console/pc.h"
#include "console/screen.h"
#include "console/sound.h"
#include "frontends/terminal/terminal_machine.h"
#include "shell/shell.h"

namespace {

constexpr uint8_t kTextMode = 7;
constexpr uint8_t kLeaveMode = 3;

// Recurses until the stack runs out; the array keeps every frame real.
volatile bool keep_recursing = true;
int Overflow(int depth) {
  volatile char frame[1024];
  frame[depth % sizeof frame] = static_cast<char>(depth);
  if (!keep_recursing) return frame[0];
  return Overflow(depth + 1) + frame[0];
}

[[noreturn]] void EchoKeys(bool overflow_on_bang) {
  for (;;) {
    const uint8_t key = PollKey();
    if (key == kKeyEsc) ExitToDos(kLeaveMode);
    if (key == '!' && overflow_on_bang) Overflow(0);
    if (key == 0) continue;
    SetAttrKind(AttrKind::kNormal);
    GotoXY(1, 10);
    PutText(std::string("key ") + std::to_string(key) + "   ");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "echo";
  TerminalMachine machine;
  ClearProgramVariables();
  AttachMachine(machine);
  SetVideoMode(kTextMode);
  ShowCursor(false);
  ClearScreen();
  if (std::strcmp(mode, "tone") == 0) {
    SoundBuzz(true);
    ExitToDos(kLeaveMode);
  }
  SetAttrKind(AttrKind::kReverse);
  GotoXY(1, 1);
  PutText("       terminal machine probe          ");
  if (std::strcmp(mode, "blink") == 0) {
    SetAttrKind(AttrKind::kBlink);
    GotoXY(3, 5);
    PutText("Blinking cells, normal");
    SetAttrKind(AttrKind::kBlinkReverse);
    GotoXY(3, 6);
    PutText("Blinking cells, reverse");
  }
  EchoKeys(std::strcmp(mode, "overflow") == 0);
}
