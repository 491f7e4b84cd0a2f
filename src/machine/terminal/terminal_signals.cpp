// The signal handlers. Ending signals restore the terminal, silence the
// speaker and are raised again with their default action, so the program
// ends as the signal means; Ctrl-Z restores, stops, and leaves a resume
// note; a resize leaves a note.
#include "machine/terminal/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "machine/sdl_audio/sdl_speaker.h"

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
  int wake_read_fd = -1;
  int wake_write_fd = -1;
};
SignalState signal_state;

constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT,
                                  SIGSEGV, SIGABRT, SIGBUS, SIGFPE};

void WakeProgram() {
  signal_state.noted = 1;
  const char note = 1;
  [[maybe_unused]] const ssize_t written = write(signal_state.wake_write_fd, &note, 1);
}

void SetHandler(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_ONSTACK;
  sigaction(signal_number, &action, nullptr);
}

void UseHandlerStack() {
  stack_t stack{};
  stack.ss_sp = handler_stack;
  stack.ss_size = sizeof handler_stack;
  stack.ss_flags = 0;
  sigaltstack(&stack, nullptr);
}

void OnEndingSignal(int signal_number) {
  if (signal_state.speaker != nullptr) signal_state.speaker->SilenceNow();
  RestoreTerminalNow();
  SetHandler(signal_number, SIG_DFL);
  raise(signal_number);  // delivered with the default action on return
}

void OnStopSignal(int signal_number) {
  const int saved_errno = errno;
  RestoreTerminalNow();
  SetHandler(signal_number, SIG_DFL);
  sigset_t stop_set;
  sigemptyset(&stop_set);
  sigaddset(&stop_set, signal_number);
  sigprocmask(SIG_UNBLOCK, &stop_set, nullptr);
  raise(signal_number);  // stops here until continued
  SetHandler(signal_number, OnStopSignal);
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
  for (int signal_number : kEndingSignals) SetHandler(signal_number, OnEndingSignal);
  SetHandler(SIGTSTP, OnStopSignal);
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
