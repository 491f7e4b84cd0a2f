// The browser machine: clock, idleness, keyboard buffer, and the glue between
// the program and the page (canvas, text copy, speaker, storage).
#include "machine/browser/browser_machine.h"

#include <algorithm>

#include "machine/browser/page_calls.h"
#include "machine/frontend/window_text.h"

namespace {

constexpr const char* kSettingsFileName = "gurdo.cfg";

// The look the page asks for, or the first of the looks.
const LookColours& ChosenLook() {
  const LookColours* look = FindLook(PageLookName());
  return look != nullptr ? *look : kLooks[0].colours;
}

}  // namespace

BrowserMachine* BrowserMachine::page_machine_ = nullptr;

BrowserMachine::BrowserMachine()
    : clock_{NowNs(), PageTimeOfDayNs()}, picture_(ChosenLook()), settings_(kSettingsFileName) {
  last_yield_ns_ = NowNs();
  settings_.PlaceFile(PageLoadSettings());
  page_machine_ = this;
}

uint64_t BrowserMachine::NowNs() {
  return static_cast<uint64_t>(PageNowMs() * 1e6);
}

// --- screen ---

std::string BrowserMachine::ScreenLines() const { return WindowCharacterLines(ScreenMemory()); }

std::string BrowserMachine::AttrLines() const { return WindowAttrLines(ScreenMemory()); }

// Everything the page shows, brought up to date before the page gets its
// turn: the canvas, the text copy and the stored settings.
void BrowserMachine::UpdatePage(uint64_t now_ns) {
  if (picture_.Update(ScreenMemory(), clock_.BlinkOn(now_ns, kBlinkHalfPeriodNs))) {
    const PictureRect changed = picture_.Changed();
    PagePaint(picture_.RgbaBytes(), changed.x, changed.y, changed.width, changed.height);
    std::string text = ScreenLines();
    if (text != shown_text_) {
      shown_text_ = std::move(text);
      PageShowText(shown_text_);
    }
  }
  if (std::optional<std::string> text = settings_.TextToStore()) PageStoreSettings(*text);
}

void BrowserMachine::Sleep(uint64_t wake_ns) {
  PageSleepUntil(static_cast<double>(wake_ns) / 1e6);
  last_yield_ns_ = NowNs();
}

void BrowserMachine::YieldIfBusyTooLong(uint64_t now_ns) {
  if (now_ns - last_yield_ns_ < kBusyYieldNs) return;
  UpdatePage(now_ns);
  Sleep(now_ns);
}

// --- clock ---

uint32_t BrowserMachine::CurrentTickCount() {
  YieldIfBusyTooLong(NowNs());
  return clock_.TickCount(NowNs(), stamper_);
}

TimeOfDay BrowserMachine::GetTimeOfDay() { return clock_.TimeOfDayAt(NowNs()); }

// Sleeps until the next tick edge (or, for a program waiting on the
// keyboard alone, a key), or the next blink when blinking cells are shown;
// a key wakes it sooner. A hidden tab's timers run late, and the program
// then simply finds later tick readings.
void BrowserMachine::GoIdle() {
  const uint64_t now = NowNs();
  UpdatePage(now);
  uint64_t wake_ns = clock_.IdleWakeNs(now);
  if (picture_.ShowsBlinkingCells()) {
    wake_ns = std::min(wake_ns, clock_.NextBlinkChangeNs(now, kBlinkHalfPeriodNs));
  }
  Sleep(wake_ns);
}

// --- keyboard ---

bool BrowserMachine::TakePageKey(const BrowserKey& key) {
  const PcKey pc_key = PcKeyForBrowserKey(key);
  if (pc_key.count == 0) return false;
  type_ahead_.Store(pc_key.bytes, pc_key.count);  // a full buffer drops the whole key
  return true;
}

bool BrowserMachine::TakeKeyByte(uint8_t& byte) {
  YieldIfBusyTooLong(NowNs());
  if (!type_ahead_.Take(byte)) return false;
  stamper_.NoteKey();
  return true;
}

void BrowserMachine::FlushKeyboard() { type_ahead_.Clear(); }

// --- speaker ---

void BrowserMachine::PostSpeakerEvent(int kind, uint16_t divisor, bool open) {
  const uint64_t stamp_ns = stamper_.Stamp(NowNs());
  PageSpeaker(static_cast<double>(stamp_ns) / 1e6, kind, divisor, open);
}

void BrowserMachine::SetSpeakerDivisor(uint16_t divisor) { PostSpeakerEvent(0, divisor, false); }

void BrowserMachine::SetSpeakerGate(bool open) { PostSpeakerEvent(1, 0, open); }

// --- standard output and the end ---

// Whole lines go to the page, without their DOS line end.
void BrowserMachine::WriteStdout(std::string_view bytes) {
  for (const char c : bytes) {
    if (c == '\n') {
      if (!stdout_line_.empty() && stdout_line_.back() == '\r') stdout_line_.pop_back();
      PageStdout(stdout_line_);
      stdout_line_.clear();
    } else {
      stdout_line_ += c;
    }
  }
}

void BrowserMachine::EndProcess(int code) {
  SetSpeakerGate(false);
  UpdatePage(NowNs());
  PageProgramEnded(code);
  PageExit(code);
}
