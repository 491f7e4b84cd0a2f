// The browser machine: clock, idleness, keyboard buffer, and the glue between
// the program and the page (canvas, text copy, speaker, storage).
#include "machine/browser/browser_machine.h"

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
    : picture_(ChosenLook()), settings_(kSettingsFileName) {
  start_ns_ = NowNs();
  last_yield_ns_ = start_ns_;
  clock_ = BiosClock(PageTimeOfDayNs());
  settings_.PlaceFile(PageLoadSettings());
  page_machine_ = this;
}

uint64_t BrowserMachine::NowNs() const {
  return static_cast<uint64_t>(PageNowMs() * 1e6);
}

// --- screen ---

bool BrowserMachine::BlinkOn(uint64_t now_ns) const {
  return ElapsedNs(now_ns) / kBlinkHalfPeriodNs % 2 == 0;
}

std::string BrowserMachine::ScreenLines() const { return WindowCharacterLines(ScreenMemory()); }

std::string BrowserMachine::AttrLines() const { return WindowAttrLines(ScreenMemory()); }

// Everything the page shows, brought up to date before the page gets its
// turn: the canvas, the text copy and the stored settings.
void BrowserMachine::UpdatePage(uint64_t now_ns) {
  if (picture_.Update(ScreenMemory(), BlinkOn(now_ns))) {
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
  clock_reads_since_sleep_ = 0;
}

void BrowserMachine::YieldIfBusyTooLong(uint64_t now_ns) {
  if (now_ns - last_yield_ns_ < kBusyYieldNs) return;
  UpdatePage(now_ns);
  Sleep(now_ns);
}

// --- clock ---

uint32_t BrowserMachine::CurrentTickCount() {
  YieldIfBusyTooLong(NowNs());
  ++clock_reads_since_sleep_;
  const uint64_t now = NowNs();
  const uint64_t ticks = clock_.TicksAt(ElapsedNs(now));
  if (ticks != last_ticks_) {
    last_ticks_ = ticks;
    stamper_.NoteNewTick(start_ns_ + clock_.EdgeNs(ticks));
  }
  return static_cast<uint32_t>(ticks % kTicksPerDay);
}

TimeOfDay BrowserMachine::GetTimeOfDay() {
  return TimeOfDayForTicks(clock_.CountAt(ElapsedNs(NowNs())));
}

// Sleeps until the next tick edge, or the next blink when blinking cells
// are shown; a key wakes it sooner. A program that has only looked at the
// keyboard since it last slept (the menu, the calculator) waits for a key
// alone: the next tick changes nothing for it, and its next look at the
// clock reads the present anyway. A hidden tab's timers run late, and the
// program then simply finds later tick readings.
void BrowserMachine::GoIdle() {
  const uint64_t now = NowNs();
  UpdatePage(now);
  uint64_t wake_ns = clock_reads_since_sleep_ > 0
                         ? start_ns_ + clock_.EdgeNs(clock_.TicksAt(ElapsedNs(now)) + 1)
                         : now + kKeysOnlySleepNs;
  if (picture_.ShowsBlinkingCells()) {
    const uint64_t next_blink =
        start_ns_ + (ElapsedNs(now) / kBlinkHalfPeriodNs + 1) * kBlinkHalfPeriodNs;
    if (next_blink < wake_ns) wake_ns = next_blink;
  }
  Sleep(wake_ns);
}

// --- keyboard ---

bool BrowserMachine::TakePageKey(std::string_view key, bool ctrl, bool alt, bool meta) {
  const PcKey pc_key = PcKeyForBrowserKey(key, ctrl, alt, meta);
  if (pc_key.count == 0) return false;
  // A full buffer drops the whole key, as the PC's keyboard buffer does.
  if (type_ahead_count_ + pc_key.count > kTypeAheadBytes) return true;
  for (int i = 0; i < pc_key.count; ++i) {
    type_ahead_[(type_ahead_first_ + type_ahead_count_) % kTypeAheadBytes] = pc_key.bytes[i];
    ++type_ahead_count_;
  }
  return true;
}

bool BrowserMachine::TakeKeyByte(uint8_t& byte) {
  YieldIfBusyTooLong(NowNs());
  if (type_ahead_count_ == 0) return false;
  byte = type_ahead_[type_ahead_first_];
  type_ahead_first_ = (type_ahead_first_ + 1) % kTypeAheadBytes;
  --type_ahead_count_;
  stamper_.NoteKey();
  return true;
}

void BrowserMachine::FlushKeyboard() {
  type_ahead_first_ = 0;
  type_ahead_count_ = 0;
}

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
