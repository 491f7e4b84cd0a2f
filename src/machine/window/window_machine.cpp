// The window machine: clock, idleness, the window's events and keys, and
// the glue to the window view and the speaker.
#include "machine/window/window_machine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "machine/frontend/stdout_lines.h"
#include "machine/window/window_keys.h"

namespace {

constexpr int kNoDisplayExitCode = 2;
constexpr int kWindowClosedExitCode = 1;

}  // namespace

WindowMachine::WindowMachine(const LookColours& colours, SteppedInput* stepped)
    : stepped_(stepped), clock_(SteadyNs(), LocalTimeOfDayNs(), stepped), view_(colours), speaker_(SteadyNs) {
  if (const char* log_path = std::getenv("GURDO_TEST_KEY_LOG")) key_log_ = std::fopen(log_path, "a");
  if (stepped_ != nullptr) speaker_log_.OpenFromEnvironment();
  speaker_.Start();
}

WindowMachine::~WindowMachine() {
  speaker_.Stop();  // before the window, as in EndProcess
  view_.Close();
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
    std::fprintf(stderr, "gurdo: cannot open a window (%s)\n", SDL_GetError());
    std::_Exit(kNoDisplayExitCode);
  }
  UpdateWindow(SteadyNs());
}

void WindowMachine::UpdateWindow(uint64_t now_ns) {
  view_.Update(ScreenMemory(), clock_.BlinkOn(now_ns, kBlinkHalfPeriodNs));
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
      KeyTyped(key.bytes, key.count);
      break;
    }
    case SDL_TEXTINPUT:
      for (const char byte : TranslateText(event.text.text)) {
        const auto key = static_cast<uint8_t>(byte);
        KeyTyped(&key, 1);
      }
      break;
    default:
      break;
  }
}

void WindowMachine::KeyTyped(const uint8_t* bytes, int count) {
  if (stepped_ != nullptr) {
    // Into the buffer at the next idle point, as a step of the run.
    stepped_->KeyTyped(std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count)));
    return;
  }
  type_ahead_.Store(bytes, count);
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
  return clock_.TickCount(now, stamper_);
}

TimeOfDay WindowMachine::GetTimeOfDay() { return clock_.TimeOfDayAt(SteadyNs()); }

void WindowMachine::GoIdle() {
  if (stepped_ != nullptr) {
    GoIdleStepped();
    return;
  }
  const uint64_t now = SteadyNs();
  UpdateWindow(now);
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
void WindowMachine::GoIdleStepped() {
  for (;;) {
    const uint64_t now = SteadyNs();
    UpdateWindow(now);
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

// Sleeps until wake_ns, the next blink change or a window event.
void WindowMachine::SleepUntil(uint64_t wake_ns) {
  uint64_t now = SteadyNs();
  if (view_.ShowsBlinkingCells()) {
    wake_ns = std::min(wake_ns, clock_.NextBlinkChangeNs(now, kBlinkHalfPeriodNs));
  }
  now = SteadyNs();
  if (wake_ns <= now) return;
  // Whole milliseconds, rounded up: waking a little late costs nothing (the
  // speaker's stamps are the tick edges), waking early costs another sleep.
  if (!view_.IsOpen()) {  // no window, no events to wait for
    std::this_thread::sleep_for(std::chrono::nanoseconds(wake_ns - now));
    return;
  }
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
  if (stepped_ != nullptr) speaker_log_.Note(stepped_->ElapsedTicks(), event);
}

void WindowMachine::SetSpeakerDivisor(uint16_t divisor) {
  PostSpeakerEvent({0, SpeakerEvent::kDivisor, divisor, false});
}

void WindowMachine::SetSpeakerGate(bool open) {
  PostSpeakerEvent({0, SpeakerEvent::kGate, 0, open});
}

// --- standard output and the end ---

void WindowMachine::WriteStdout(std::string_view bytes) { WriteStdoutLines(bytes); }

// The audio device goes before the window: an event its thread adds while
// the window is being destroyed would wake the event wait through a window
// that is no longer there, an X error that ends the process.
void WindowMachine::EndProcess(int code) {
  SetSpeakerGate(false);
  speaker_.Stop();
  view_.Close();
  if (key_log_ != nullptr) std::fclose(key_log_);
  key_log_ = nullptr;
  speaker_log_.Close();
  std::exit(code);
}
