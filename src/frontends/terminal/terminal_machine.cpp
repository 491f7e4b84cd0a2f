// The terminal machine's parts for its core: the screen view, the sleep on
// the terminal and the signals' wake, the key decoder, and its end.
#include "frontends/terminal/terminal_machine.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "frontends/terminal/terminal_signals.h"
#include "pc/text/stdout_lines.h"

namespace {

constexpr int kNoTerminalExitCode = 2;
constexpr int kTerminalGoneExitCode = 1;
// A terminal that reads as ready this many times in a row without giving
// anything has gone away.
constexpr int kEmptyWakesForGone = 50;

// The controlling terminal, its settings kept in `saved`; without one the
// process ends.
int OpenTerminalOrExit(termios& saved) {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 || tcgetattr(fd, &saved) != 0) {
    WriteAll(STDERR_FILENO, "gurdo: needs a terminal to play in (/dev/tty)\n");
    std::exit(kNoTerminalExitCode);
  }
  return fd;
}

}  // namespace

ControllingTerminal::ControllingTerminal() : fd(OpenTerminalOrExit(saved_settings)) {}

TerminalMachine::TerminalMachine(SteppedInput* stepped, const DeviceSession* room)
    : RealTimeMachine(core_), core_({time_, *this, *this, speaker_, *this}, kDesktopBusyTurn, stepped),
      room_panel_(room), pads_(core_, PadSeatOf(room)), room_(room) {
  InstallTerminalSignals(tty_.fd, tty_.saved_settings, &speaker_);
  speaker_.Start();
  pads_.Start(SdlPads::Waking::kFdOnly);
}

TerminalMachine::~TerminalMachine() {
  Hide();
  speaker_.Stop();
  pads_.Stop();
}

// --- screen ---

void TerminalMachine::SetCursorShape(CursorShape shape) {
  Machine::SetCursorShape(shape);
  view_.SetCursorVisible((shape.start_line & 0x20) == 0);
}

void TerminalMachine::Show() {
  if (view_.IsOpen()) {
    view_.DrawAllAnew();
    return;
  }
  if (tty_out_ == nullptr) {
    // Close-on-exec like the terminal itself: nothing the program starts
    // inherits the screen's descriptors.
    tty_out_ = fdopen(fcntl(tty_.fd, F_DUPFD_CLOEXEC, 0), "we");
    tty_in_ = fdopen(fcntl(tty_.fd, F_DUPFD_CLOEXEC, 0), "re");
  }
  if (tty_out_ == nullptr || tty_in_ == nullptr || !view_.Open(tty_out_, tty_in_)) {
    RestoreTerminalNow();
    const char* term = std::getenv("TERM");
    WriteAll(STDERR_FILENO, std::string("gurdo: cannot drive this terminal (TERM=") +
                                (term != nullptr ? term : "") + "): " + view_.WhyNot() + "\n");
    std::exit(kNoTerminalExitCode);
  }
  SetUpKeyboard();
  // Ctrl-S and Ctrl-Q are keys, not flow control; Ctrl-V is a key too.
  termios settings{};
  if (tcgetattr(fileno(tty_in_), &settings) == 0) {
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
    settings.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);
    tcsetattr(fileno(tty_in_), TCSANOW, &settings);
    def_prog_mode();
  }
  char restore[256];
  SetScreenRestoreBytes(restore, view_.RestoreSequence(restore, sizeof restore));
  // Whatever writes to standard error now would land in the picture.
  if (isatty(STDERR_FILENO) && saved_stderr_fd_ < 0) {
    saved_stderr_fd_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd >= 0) {
      dup2(null_fd, STDERR_FILENO);
      close(null_fd);
    }
  }
  view_.SetCursorVisible((GetCursorShape().start_line & 0x20) == 0);
  core_.UpdateView();
}

void TerminalMachine::Hide() {
  if (!view_.IsOpen()) return;
  view_.Close();
  SetScreenRestoreBytes("", 0);
  tcsetattr(tty_.fd, TCSANOW, &tty_.saved_settings);
  if (saved_stderr_fd_ >= 0) {
    dup2(saved_stderr_fd_, STDERR_FILENO);
    close(saved_stderr_fd_);
    saved_stderr_fd_ = -1;
  }
}

void TerminalMachine::ReadWindowSize() {
  winsize size{};
  if (ioctl(tty_.fd, TIOCGWINSZ, &size) == 0) view_.Resize(size.ws_row, size.ws_col);
}

void TerminalMachine::TakeSignalNotes() {
  bool resized = false;
  bool resumed = false;
  ::TakeSignalNotes(resized, resumed);
  if (!view_.IsOpen()) return;
  if (resumed) view_.Resume();
  if (resumed || resized) ReadWindowSize();
}

void TerminalMachine::Update(bool blink_on) {
  TakeSignalNotes();
  view_.Update(ScreenMemory(), blink_on);
  if (view_.IsOpen()) room_panel_.Draw(view_);
}

// --- sleeping ---

void TerminalMachine::SleepUntil(uint64_t wake_ns) {
  const uint64_t now = time_.NowNs();
  if (wake_ns <= now) return;
  const uint64_t wait_ns = wake_ns - now;
  timespec timeout{};
  timeout.tv_sec = static_cast<time_t>(wait_ns / kNsPerSecond);
  timeout.tv_nsec = static_cast<long>(wait_ns % kNsPerSecond);
  // The terminal, the signals' wake, the pads' wake and the room's
  // connection (each -1, so not watched, when there is none); what the
  // connection brings is taken by the core once the sleep is over.
  pollfd fds[4] = {{tty_.fd, POLLIN, 0}, {WakeFd(), POLLIN, 0}, {pads_.WakeFd(), POLLIN, 0},
                   room_ != nullptr ? room_->WaitFd() : pollfd{-1, 0, 0}};
  const int ready = ppoll(fds, 4, &timeout, nullptr);
  if (ready == 0) input_checks_.Looked(time_.NowNs());  // nothing came while asleep
  if (ready <= 0) return;
  if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) TerminalGone();
  if ((fds[0].revents & POLLIN) != 0) PumpInput();
  if ((fds[1].revents & POLLIN) != 0) core_.UpdateView();
  LookAtPadsIfWoken(fds[2].revents);
}

void TerminalMachine::LookAtPadsIfWoken(short revents) {
  if ((revents & POLLIN) != 0) pads_.UpdateAndHandleEvents(ScreenMemory());
}

// --- keyboard ---

// While the program is busy, a look a millisecond at the terminal and the
// pads' wake.
bool TerminalMachine::InputWaiting() {
  if (!input_checks_.Due(time_.NowNs())) return false;
  pollfd fds[2] = {{tty_.fd, POLLIN, 0}, {pads_.WakeFd(), POLLIN, 0}};
  if (poll(fds, 2, 0) <= 0) return false;
  if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) TerminalGone();
  LookAtPadsIfWoken(fds[1].revents);
  return (fds[0].revents & POLLIN) != 0;
}

void TerminalMachine::PumpInput() {
  if (!view_.IsOpen()) {
    // No screen, no decoding: whatever was typed is dropped.
    char bytes[64];
    const ssize_t count = read(tty_.fd, bytes, sizeof bytes);
    if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR)) TerminalGone();
    return;
  }
  int codes = 0;
  for (int code = getch(); code != ERR; code = getch()) {
    ++codes;
    const DecodedKey key = decoder_.Decode(code);
    if (key.redraw) view_.DrawAllAnew();
    if (key.resize) ReadWindowSize();
    core_.KeyTyped(key.bytes, key.count);
  }
  empty_input_wakes_ = codes > 0 ? 0 : empty_input_wakes_ + 1;
  if (empty_input_wakes_ >= kEmptyWakesForGone) TerminalGone();
}

void TerminalMachine::LookForKeys(bool now) {
  if (now) input_checks_.Reset();
  if (InputWaiting()) PumpInput();
}

// --- the end ---

void TerminalMachine::Close() {
  Hide();
  speaker_.Stop();
  pads_.Stop();
}

void TerminalMachine::Exit(int code) { std::exit(code); }

void TerminalMachine::TerminalGone() {
  speaker_.SilenceNow();
  RestoreTerminalNow();
  std::_Exit(kTerminalGoneExitCode);
}
