// The window machine's parts for its core: the window view, the sleep on
// the window's events, their keys, and its end.
#include "frontends/window/window_machine.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "frontends/window/window_keys.h"

namespace {

constexpr int kNoDisplayExitCode = 2;
constexpr int kWindowClosedExitCode = 1;

// The machine whose window is shown, for the end of a window destroyed
// from outside (reported through a plain function).
WindowMachine* g_shown = nullptr;

}  // namespace

WindowMachine::WindowMachine(const LookColours& colours, SteppedInput* stepped, const DeviceSession* room)
    : RealTimeMachine(core_), core_({time_, *this, *this, speaker_, *this}, kDesktopBusyTurn, stepped),
      view_(colours), room_(room), pads_(core_, PadSeatOf(room)) {
  speaker_.Start();
  pads_.Start(SdlPads::Waking::kSdlEvent);
}

WindowMachine::~WindowMachine() {
  speaker_.Stop();  // before the window, as at the end (Close)
  pads_.Stop();
  view_.Close();
}

// --- the window ---

void WindowMachine::Show() {
  g_shown = this;
  view_.EndWhenGone([] { g_shown->WindowClosed(); });
  if (room_ != nullptr) view_.SetSign(room_->PanelLines(), RoomPanelQrText(room_->Links()));
  if (!view_.Open()) {
    speaker_.SilenceNow();
    std::fprintf(stderr, "gurdo: cannot open a window (%s)\n", SDL_GetError());
    std::_Exit(kNoDisplayExitCode);
  }
  core_.UpdateView();
}

// On a device of a game room the title tells its seat and buffer, and on
// the host's who holds each seat, and the sign below the picture the
// room's links and seats; looked at with the picture, at idle points.
void WindowMachine::Update(bool blink_on) {
  if (room_ != nullptr && room_->Seat() >= 0) {
    view_.SetTitle(room_->WindowTitle());
    view_.SetSign(room_->PanelLines(), RoomPanelQrText(room_->Links()));
  }
  view_.Update(ScreenMemory(), blink_on);
}

void WindowMachine::HandleEvent(const SDL_Event& event) {
  // A key that typed its own character may be followed by the same
  // character as text, from the same press.
  const bool text_typed_already = key_stood_for_text_;
  key_stood_for_text_ = false;
  switch (event.type) {
    case SDL_QUIT:
      WindowClosed();
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          WindowClosed();
        case SDL_WINDOWEVENT_FOCUS_LOST:
          pads_.ReleaseAll();  // SDL keeps a window's pad events from it while it is not in front
          break;
        case SDL_WINDOWEVENT_HIDDEN:
          view_.CheckStillThere();  // destroyed from outside, or only hidden
          break;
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
      core_.KeyTyped(key.bytes, key.count);
      key_stood_for_text_ = key.stands_for_text;
      break;
    }
    case SDL_TEXTINPUT:
      if (text_typed_already) break;
      for (const char byte : TranslateText(event.text.text)) {
        const auto key = static_cast<uint8_t>(byte);
        core_.KeyTyped(&key, 1);
      }
      break;
    default:
      pads_.HandleEvent(event, ScreenMemory());
      break;
  }
}

void WindowMachine::PumpEventsIfDue() {
  if (!event_checks_.Due(time_.NowNs())) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
}

void WindowMachine::WindowClosed() {
  speaker_.SilenceNow();
  std::_Exit(core_.RunEndCode(kWindowClosedExitCode));
}

// --- sleeping ---

void WindowMachine::SleepUntil(uint64_t wake_ns) {
  const uint64_t now = time_.NowNs();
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
  event_checks_.Looked(time_.NowNs());
}

// --- keyboard ---

void WindowMachine::LookForKeys(bool now) {
  if (now) event_checks_.Reset();
  PumpEventsIfDue();
}

// --- the end ---

// The audio device goes before the window: an event its thread adds while
// the window is being destroyed would wake the event wait through a window
// that is no longer there, an X error that ends the process.
void WindowMachine::Close() {
  speaker_.Stop();
  pads_.Stop();
  view_.Close();
}
