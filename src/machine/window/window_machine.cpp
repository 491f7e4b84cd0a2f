// The window machine: clock, idleness, the window's events and keys, and
// the glue to the window view and the speaker.
#include "machine/window/window_machine.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "machine/window/window_keys.h"

namespace {

constexpr uint8_t kMonochromeTextMode = 7;
constexpr int kNoDisplayExitCode = 2;
constexpr int kWindowClosedExitCode = 1;

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

}  // namespace

WindowMachine::WindowMachine(const LookColours& colours) : view_(colours), speaker_(SteadyNs) {
  start_ns_ = SteadyNs();
  clock_ = BiosClock(LocalTimeOfDayNs());
  if (const char* log_path = std::getenv("GURDO_TEST_KEY_LOG")) key_log_ = std::fopen(log_path, "a");
  speaker_.Start();
}

WindowMachine::~WindowMachine() {
  view_.Close();
  speaker_.Stop();
  if (key_log_ != nullptr) std::fclose(key_log_);
}

// --- the window ---

void WindowMachine::SetVideoMode(uint8_t mode) {
  Machine::SetVideoMode(mode);
  if (mode == kMonochromeTextMode) {
    ShowWindow();
  } else {
    view_.Close();
  }
}

void WindowMachine::ShowWindow() {
  if (!view_.Open()) {
    speaker_.SilenceNow();
    const char* error = SDL_GetError();
    WriteAll(STDERR_FILENO, std::string("gurdo: cannot open a window (") +
                                (error != nullptr ? error : "") + ")\n");
    std::_Exit(kNoDisplayExitCode);
  }
  UpdateWindow(SteadyNs());
}

bool WindowMachine::BlinkOn(uint64_t now_ns) const {
  return ElapsedNs(now_ns) / kBlinkHalfPeriodNs % 2 == 0;
}

void WindowMachine::UpdateWindow(uint64_t now_ns) {
  view_.Update(ScreenMemory(), BlinkOn(now_ns));
  last_update_ns_ = now_ns;
}

void WindowMachine::UpdateIfDue(uint64_t now_ns) {
  if (now_ns - last_update_ns_ >= kBusyUpdateNs) UpdateWindow(now_ns);
}

void WindowMachine::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      WindowClosed();
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          WindowClosed();
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          view_.Present();  // uncovered or resized: the whole picture again
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN: {
      const KeyDownResult key = TranslateKeyDown(event.key.keysym.sym, event.key.keysym.mod);
      if (key.action == WindowKeyAction::kToggleFullScreen) view_.ToggleFullScreen();
      type_ahead_.Store(key.bytes, key.count);
      break;
    }
    case SDL_TEXTINPUT:
      for (const char byte : TranslateText(event.text.text)) {
        const auto key = static_cast<uint8_t>(byte);
        type_ahead_.Store(&key, 1);
      }
      break;
    default:
      break;
  }
}

void WindowMachine::PumpEventsIfDue() {
  const uint64_t now = SteadyNs();
  if (now - events_checked_ns_ < kInputCheckNs) return;
  events_checked_ns_ = now;
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
}

void WindowMachine::WindowClosed() {
  speaker_.SilenceNow();
  std::_Exit(kWindowClosedExitCode);
}

// --- clock ---

uint32_t WindowMachine::CurrentTickCount() {
  const uint64_t now = SteadyNs();
  UpdateIfDue(now);
  const uint64_t ticks = clock_.TicksAt(ElapsedNs(now));
  if (ticks != last_ticks_) {
    last_ticks_ = ticks;
    stamper_.NoteNewTick(start_ns_ + clock_.EdgeNs(ticks));
  }
  return static_cast<uint32_t>(ticks % kTicksPerDay);
}

TimeOfDay WindowMachine::GetTimeOfDay() {
  return TimeOfDayForTicks(clock_.CountAt(ElapsedNs(SteadyNs())));
}

void WindowMachine::GoIdle() {
  uint64_t now = SteadyNs();
  UpdateWindow(now);
  speaker_.RestWhenQuiet(now);
  uint64_t wake_ns = start_ns_ + clock_.EdgeNs(clock_.TicksAt(ElapsedNs(now)) + 1);
  if (view_.ShowsBlinkingCells()) {
    const uint64_t next_blink =
        start_ns_ + (ElapsedNs(now) / kBlinkHalfPeriodNs + 1) * kBlinkHalfPeriodNs;
    if (next_blink < wake_ns) wake_ns = next_blink;
  }
  now = SteadyNs();
  if (wake_ns <= now) return;
  // Whole milliseconds, rounded up: waking a little late costs nothing (the
  // speaker's stamps are the tick edges), waking early costs another sleep.
  const uint64_t wait_ms = (wake_ns - now + 999999) / 1000000;
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, static_cast<int>(wait_ms)) != 0) {
    HandleEvent(event);
    while (SDL_PollEvent(&event)) HandleEvent(event);
  }
  events_checked_ns_ = SteadyNs();
}

// --- keyboard ---

bool WindowMachine::TakeKeyByte(uint8_t& byte) {
  if (type_ahead_.Empty()) PumpEventsIfDue();
  UpdateIfDue(SteadyNs());
  if (!type_ahead_.Take(byte)) return false;
  stamper_.NoteKey();
  if (key_log_ != nullptr) {
    std::fprintf(key_log_, "%u\n", static_cast<unsigned>(byte));
    std::fflush(key_log_);
  }
  return true;
}

void WindowMachine::FlushKeyboard() {
  events_checked_ns_ = 0;  // look now, whenever the last look was
  PumpEventsIfDue();
  type_ahead_.Clear();
}

// --- speaker ---

void WindowMachine::PostSpeakerEvent(SpeakerEvent event) {
  event.time_ns = stamper_.Stamp(SteadyNs());
  speaker_.Post(event);
}

void WindowMachine::SetSpeakerDivisor(uint16_t divisor) {
  PostSpeakerEvent({0, SpeakerEvent::kDivisor, divisor, false});
}

void WindowMachine::SetSpeakerGate(bool open) {
  PostSpeakerEvent({0, SpeakerEvent::kGate, 0, open});
}

// --- standard output and the end ---

void WindowMachine::WriteStdout(std::string_view bytes) {
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    line += bytes[i];
  }
  WriteAll(STDOUT_FILENO, line);
}

void WindowMachine::EndProcess(int code) {
  SetSpeakerGate(false);
  view_.Close();
  speaker_.Stop();
  if (key_log_ != nullptr) std::fclose(key_log_);
  key_log_ = nullptr;
  std::exit(code);
}
