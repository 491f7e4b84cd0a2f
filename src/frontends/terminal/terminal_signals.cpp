// The signal handlers. Every signal whose default action ends the process
// restores the terminal, silences the speaker and is raised again with that
// default action, so the program ends as the signal means; Ctrl-Z restores
// and stops; every continue, and a resize, leaves a note.
#include "frontends/terminal/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "frontends/sdl/sdl_speaker.h"

namespace {

constexpr int kMaxRestoreBytes = 256;
// The handlers' own stack, so that a stack overflow still gives the terminal
// back: they write a few prepared bytes and call tcsetattr, no more.
constexpr size_t kHandlerStackBytes = 64 * 1024;
alignas(16) char handler_stack[kHandlerStackBytes];

// Handlers are process-wide, so their state is too; a program has one
// terminal machine.
struct SignalState {
  int tty_fd = -1;
  termios saved_settings{};
  SdlSpeaker* speaker = nullptr;
  char restore_bytes[kMaxRestoreBytes] = {};
  volatile sig_atomic_t restore_length = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t resumed = 0;
  volatile sig_atomic_t noted = 0;  // either of the above since the last look
  volatile sig_atomic_t ending = 0;  // an ending signal has given the terminal back
  int wake_read_fd = -1;
  int wake_write_fd = -1;
};
SignalState signal_state;

// Every signal whose default action ends the process, with or without a
// core file; the real-time ones, whose numbers are known only at run time,
// besides. SIGKILL cannot be caught.
constexpr int kEndingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,  SIGFPE,
    SIGUSR1, SIGSEGV, SIGUSR2,   SIGPIPE, SIGALRM,   SIGTERM, SIGSTKFLT,
    SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,     SIGPWR,  SIGSYS};

void WakeProgram() {
  signal_state.noted = 1;
  const char note = 1;
  [[maybe_unused]] const ssize_t written = write(signal_state.wake_write_fd, &note, 1);
}

void SetHandler(int signal_number, void (*handler)(int), int flags = 0, bool block_all = false) {
  struct sigaction action {};
  action.sa_handler = handler;
  if (block_all) {
    sigfillset(&action.sa_mask);
  } else {
    sigemptyset(&action.sa_mask);
  }
  action.sa_flags = SA_ONSTACK | flags;
  sigaction(signal_number, &action, nullptr);
}

void UseHandlerStack() {
  stack_t stack{};
  stack.ss_sp = handler_stack;
  stack.ss_size = sizeof handler_stack;
  stack.ss_flags = 0;
  sigaltstack(&stack, nullptr);
}

// Runs with every other signal held off; a second ending signal, let in
// after the first's default action was raised, ends the program without
// giving the terminal back twice.
void OnEndingSignal(int signal_number) {
  if (signal_state.ending == 0) {
    signal_state.ending = 1;
    if (signal_state.speaker != nullptr) signal_state.speaker->SilenceNow();
    RestoreTerminalNow();
  }
  SetHandler(signal_number, SIG_DFL);
  raise(signal_number);  // delivered with the default action on return
}

// A signal ignored by whoever started the program (nohup, a shell's trap
// '') stays ignored, so the program does not end by it.
void SetEndingHandler(int signal_number) {
  struct sigaction found {};
  if (sigaction(signal_number, nullptr, &found) != 0) return;  // not one this system has
  if (found.sa_handler == SIG_IGN) return;
  SetHandler(signal_number, OnEndingSignal, 0, true);
}

void OnStopSignal(int signal_number) {
  const int saved_errno = errno;
  RestoreTerminalNow();
  SetHandler(signal_number, SIG_DFL);
  sigset_t stop_set;
  sigemptyset(&stop_set);
  sigaddset(&stop_set, signal_number);
  sigprocmask(SIG_UNBLOCK, &stop_set, nullptr);
  raise(signal_number);  // stops here until continued; OnContinueSignal notes it
  SetHandler(signal_number, OnStopSignal);
  errno = saved_errno;
}

// Whatever stopped the program (Ctrl-Z, or SIGSTOP, which cannot be caught),
// and whoever has had the terminal meanwhile, the program's thread takes
// it back in its own modes and draws it all anew.
void OnContinueSignal(int) {
  const int saved_errno = errno;
  signal_state.resumed = 1;
  WakeProgram();
  errno = saved_errno;
}

void OnResizeSignal(int) {
  const int saved_errno = errno;
  signal_state.resized = 1;
  WakeProgram();
  errno = saved_errno;
}

void DrainWakeFd() {
  char notes[64];
  while (read(signal_state.wake_read_fd, notes, sizeof notes) > 0) {
  }
}

}  // namespace

void InstallTerminalSignals(int tty_fd, const termios& saved_settings, SdlSpeaker* speaker) {
  signal_state.tty_fd = tty_fd;
  signal_state.saved_settings = saved_settings;
  signal_state.speaker = speaker;
  if (signal_state.wake_read_fd < 0) {
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
      signal_state.wake_read_fd = fds[0];
      signal_state.wake_write_fd = fds[1];
    }
  }
  UseHandlerStack();
  for (int signal_number : kEndingSignals) SetEndingHandler(signal_number);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    SetEndingHandler(signal_number);
  }
  SetHandler(SIGTSTP, OnStopSignal);
  // A write the stop interrupted goes on where it was, not with an error.
  SetHandler(SIGCONT, OnContinueSignal, SA_RESTART);
  SetHandler(SIGWINCH, OnResizeSignal);
}

void SetScreenRestoreBytes(const char* bytes, int length) {
  signal_state.restore_length = 0;
  if (length > kMaxRestoreBytes) length = kMaxRestoreBytes;
  std::memcpy(signal_state.restore_bytes, bytes, static_cast<size_t>(length));
  signal_state.restore_length = length;
}

int WakeFd() { return signal_state.wake_read_fd; }

void TakeSignalNotes(bool& resized, bool& resumed) {
  resized = false;
  resumed = false;
  if (signal_state.noted == 0) return;  // the usual case, without a system call
  signal_state.noted = 0;
  DrainWakeFd();
  resized = signal_state.resized != 0;
  signal_state.resized = 0;
  resumed = signal_state.resumed != 0;
  signal_state.resumed = 0;
}

void RestoreTerminalNow() {
  if (signal_state.tty_fd < 0) return;
  const int length = signal_state.restore_length;
  int done = 0;
  while (done < length) {
    const ssize_t written =
        write(signal_state.tty_fd, signal_state.restore_bytes + done, static_cast<size_t>(length - done));
    if (written <= 0 && errno != EINTR) break;
    if (written > 0) done += static_cast<int>(written);
  }
  tcsetattr(signal_state.tty_fd, TCSANOW, &signal_state.saved_settings);
}
