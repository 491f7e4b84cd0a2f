// The terminal machine: clock, idleness, keyboard buffer and the glue
// between the program, the screen view, the key decoder and the speaker.
#include "machine/terminal/terminal_machine.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "machine/frontend/stdout_lines.h"
#include "machine/terminal/terminal_signals.h"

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

// The clock's arguments in braces: the steady clock is read before the time
// of day, as they are written.
TerminalMachine::TerminalMachine(SteppedInput* stepped)
    : tty_fd_(OpenTerminalOrExit(saved_settings_)),
      stepped_(stepped),
      clock_{SteadyNs(), LocalTimeOfDayNs(), stepped},
      speaker_(SteadyNs) {
  if (stepped_ != nullptr) speaker_log_.OpenFromEnvironment();
  InstallTerminalSignals(tty_fd_, saved_settings_, &speaker_);
  if (const char* log_path = std::getenv("GURDO_TEST_KEY_LOG")) key_log_ = std::fopen(log_path, "a");
  speaker_.Start();
}

TerminalMachine::~TerminalMachine() {
  HideScreen();
  speaker_.Stop();
  if (key_log_ != nullptr) std::fclose(key_log_);
  speaker_log_.Close();
}

// --- screen ---

void TerminalMachine::SetVideoMode(uint8_t mode) {
  Machine::SetVideoMode(mode);
  if (mode == kMonochromeTextMode) {
    ShowScreen();
  } else {
    HideScreen();
  }
}

void TerminalMachine::SetCursorShape(CursorShape shape) {
  Machine::SetCursorShape(shape);
  view_.SetCursorVisible((shape.start_line & 0x20) == 0);
}

void TerminalMachine::ShowScreen() {
  if (view_.IsOpen()) {
    view_.DrawAllAnew();
    return;
  }
  if (tty_out_ == nullptr) {
    // Close-on-exec like the terminal itself: nothing the program starts
    // inherits the screen's descriptors.
    tty_out_ = fdopen(fcntl(tty_fd_, F_DUPFD_CLOEXEC, 0), "we");
    tty_in_ = fdopen(fcntl(tty_fd_, F_DUPFD_CLOEXEC, 0), "re");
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
  UpdateTerminal(SteadyNs());
}

void TerminalMachine::HideScreen() {
  if (!view_.IsOpen()) return;
  view_.Close();
  SetScreenRestoreBytes("", 0);
  tcsetattr(tty_fd_, TCSANOW, &saved_settings_);
  if (saved_stderr_fd_ >= 0) {
    dup2(saved_stderr_fd_, STDERR_FILENO);
    close(saved_stderr_fd_);
    saved_stderr_fd_ = -1;
  }
}

void TerminalMachine::ReadWindowSize() {
  winsize size{};
  if (ioctl(tty_fd_, TIOCGWINSZ, &size) == 0) view_.Resize(size.ws_row, size.ws_col);
}

void TerminalMachine::TakeSignalNotes() {
  bool resized = false;
  bool resumed = false;
  ::TakeSignalNotes(resized, resumed);
  if (!view_.IsOpen()) return;
  if (resumed) view_.Resume();
  if (resumed || resized) ReadWindowSize();
}

void TerminalMachine::UpdateTerminal(uint64_t now_ns) {
  TakeSignalNotes();
  view_.Update(ScreenMemory(), clock_.BlinkOn(now_ns, kBlinkHalfPeriodNs));
  last_update_ns_ = now_ns;
}

void TerminalMachine::UpdateIfDue(uint64_t now_ns) {
  if (now_ns - last_update_ns_ >= kBusyUpdateNs) UpdateTerminal(now_ns);
}

// --- clock ---

uint32_t TerminalMachine::CurrentTickCount() {
  const uint64_t now = SteadyNs();
  UpdateIfDue(now);
  return clock_.TickCount(now, stamper_);
}

TimeOfDay TerminalMachine::GetTimeOfDay() { return clock_.TimeOfDayAt(SteadyNs()); }

void TerminalMachine::GoIdle() {
  if (stepped_ != nullptr) {
    GoIdleStepped();
    return;
  }
  const uint64_t now = SteadyNs();
  UpdateTerminal(now);
  speaker_.DeliverWaiting();
  uint64_t wake_ns = clock_.IdleWakeNs(now);
  // Speaker events a full ring could not take are handed over at the next
  // idle point: it comes at the next tick edge at the latest.
  if (speaker_.EventsWaiting()) wake_ns = std::min(wake_ns, clock_.NextTickEdgeNs(now));
  SleepUntil(wake_ns);
}

// One step of a recorded or played run at each idle point; sleeps while
// none is due. A played recording that is over keeps its last screen until
// a key is pressed.
void TerminalMachine::GoIdleStepped() {
  for (;;) {
    const uint64_t now = SteadyNs();
    UpdateTerminal(now);
    switch (clock_.TakeStepInto(now, type_ahead_)) {
      case IdleStep::kKeys:
      case IdleStep::kNextTick:
      case IdleStep::kNothing:
        return;
      case IdleStep::kEnd:
        EndProcess(0);
      case IdleStep::kSleep:
        break;
    }
    speaker_.DeliverWaiting();
    SleepUntil(clock_.NextTickEdgeNs(now));
  }
}

// Sleeps until wake_ns, the next blink change, a key or a signal's note.
void TerminalMachine::SleepUntil(uint64_t wake_ns) {
  uint64_t now = SteadyNs();
  if (view_.ShowsBlinkingCells()) {
    const uint64_t next_blink = clock_.NextBlinkChangeNs(now, kBlinkHalfPeriodNs);
    if (next_blink < wake_ns) wake_ns = next_blink;
  }
  now = SteadyNs();
  if (wake_ns <= now) return;
  const uint64_t wait_ns = wake_ns - now;
  timespec timeout{};
  timeout.tv_sec = static_cast<time_t>(wait_ns / kNsPerSecond);
  timeout.tv_nsec = static_cast<long>(wait_ns % kNsPerSecond);
  pollfd fds[2] = {{tty_fd_, POLLIN, 0}, {WakeFd(), POLLIN, 0}};
  const int ready = ppoll(fds, WakeFd() >= 0 ? 2 : 1, &timeout, nullptr);
  if (ready == 0) input_checked_ns_ = SteadyNs();  // nothing came while asleep
  if (ready <= 0) return;
  if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) TerminalGone();
  if ((fds[0].revents & POLLIN) != 0) PumpInput();
  if (WakeFd() >= 0 && (fds[1].revents & POLLIN) != 0) UpdateTerminal(SteadyNs());
}

// --- keyboard ---

bool TerminalMachine::InputWaiting() {
  // The idle sleep watches the terminal; between sleeps one look a
  // millisecond is enough.
  const uint64_t now = SteadyNs();
  if (now - input_checked_ns_ < kInputCheckNs) return false;
  input_checked_ns_ = now;
  pollfd fd{tty_fd_, POLLIN, 0};
  if (poll(&fd, 1, 0) <= 0) return false;
  if ((fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) TerminalGone();
  return (fd.revents & POLLIN) != 0;
}

void TerminalMachine::PumpInput() {
  if (!view_.IsOpen()) {
    // No screen, no decoding: whatever was typed is dropped.
    char bytes[64];
    const ssize_t count = read(tty_fd_, bytes, sizeof bytes);
    if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR)) TerminalGone();
    return;
  }
  int codes = 0;
  for (int code = getch(); code != ERR; code = getch()) {
    ++codes;
    const DecodedKey key = decoder_.Decode(code);
    if (key.redraw) view_.DrawAllAnew();
    if (key.resize) ReadWindowSize();
    StoreKey(key);
  }
  empty_input_wakes_ = codes > 0 ? 0 : empty_input_wakes_ + 1;
  if (empty_input_wakes_ >= kEmptyWakesForGone) TerminalGone();
}

void TerminalMachine::StoreKey(const DecodedKey& key) {
  if (stepped_ != nullptr) {
    // Into the buffer at the next idle point, as a step of the run.
    stepped_->KeyTyped(std::string_view(reinterpret_cast<const char*>(key.bytes), static_cast<size_t>(key.count)));
    return;
  }
  type_ahead_.Store(key.bytes, key.count);
}

bool TerminalMachine::TakeKeyByte(uint8_t& byte) {
  if (type_ahead_.Empty() && InputWaiting()) PumpInput();
  UpdateIfDue(SteadyNs());
  if (!type_ahead_.Take(byte)) return false;
  stamper_.NoteKey();
  if (key_log_ != nullptr) {
    std::fprintf(key_log_, "%u\n", static_cast<unsigned>(byte));
    std::fflush(key_log_);
  }
  return true;
}

void TerminalMachine::FlushKeyboard() {
  input_checked_ns_ = 0;  // look now, whenever the last look was
  if (InputWaiting()) PumpInput();
  type_ahead_.Clear();
}

// --- speaker ---

void TerminalMachine::PostSpeakerEvent(SpeakerEvent event) {
  event.time_ns = stamper_.Stamp(SteadyNs());
  speaker_.Post(event);
  if (stepped_ != nullptr) speaker_log_.Note(stepped_->ElapsedTicks(), event);
}

void TerminalMachine::SetSpeakerDivisor(uint16_t divisor) {
  PostSpeakerEvent({0, SpeakerEvent::kDivisor, divisor, false});
}

void TerminalMachine::SetSpeakerGate(bool open) {
  PostSpeakerEvent({0, SpeakerEvent::kGate, 0, open});
}

// --- standard output and the end ---

void TerminalMachine::WriteStdout(std::string_view bytes) { WriteStdoutLines(bytes); }

void TerminalMachine::EndProcess(int code) {
  SetSpeakerGate(false);
  HideScreen();
  speaker_.Stop();
  if (key_log_ != nullptr) std::fclose(key_log_);
  key_log_ = nullptr;
  speaker_log_.Close();
  std::exit(code);
}

void TerminalMachine::TerminalGone() {
  speaker_.SilenceNow();
  RestoreTerminalNow();
  std::_Exit(kTerminalGoneExitCode);
}
