// The browser machine's parts for its core: the page's clocks, canvas, text
// copy, storage, turns and speaker, and its end.
#include "frontends/page/browser_machine.h"

#include <cstring>

#include "assist/scene_text.h"
#include "assist/screen_scene.h"
#include "frontends/page/page_calls.h"
#include "pc/text/key_text.h"
#include "pc/text/text_window.h"

namespace {

constexpr const char* kSettingsFileName = "gurdo.cfg";

// The look the page asks for, or the first of the looks.
const LookColours& ChosenLook() {
  const LookColours* look = FindLook(PageLookName());
  return look != nullptr ? *look : kLooks[0].colours;
}

}  // namespace

BrowserMachine* BrowserMachine::page_machine_ = nullptr;

uint64_t PageTime::NowNs() { return static_cast<uint64_t>(PageNowMs() * 1e6); }

uint64_t PageTime::TimeOfDayNs() { return PageTimeOfDayNs(); }

void PageSpeakerOutput::Post(const TimedSpeakerEvent& event) {
  PageSpeaker(static_cast<double>(event.time_ns) / 1e6, event);
}

// A busy program gives the page a turn every kBusyYieldNs.
BrowserMachine::BrowserMachine(SteppedInput* stepped, const DeviceSession* room)
    : RealTimeMachine(core_), core_({time_, *this, *this, speaker_, *this}, {kBusyYieldNs, true}, stepped),
      picture_(ChosenLook()), room_(room), settings_(kSettingsFileName), pads_(core_, PadSeatOf(room)) {
  // A room's page plays on the host's settings, apart from its own.
  if (room != nullptr && !room->OwnSettings()) {
    settings_.PlaceRoomFile(room->RoomSettings());
  } else {
    settings_.PlaceFile(PageLoadSettings());
  }
  page_machine_ = this;
}

// --- screen ---

std::string BrowserMachine::ScreenLines() const { return TextWindowCharacterLines(ScreenMemory()); }

std::string BrowserMachine::AttrLines() const { return TextWindowAttrLines(ScreenMemory()); }

std::string BrowserMachine::SceneText() const { return SceneJson(ReadScene(ScreenMemory())); }

// --- keys held on the page's controls ---

bool BrowserMachine::HoldPageKeys(int pointer, std::string_view key_text) {
  std::string keys;
  std::string error;
  if (!ParseKeyText(key_text, keys, error) || keys.empty()) return false;
  core_.HoldKeys(pointer, keys);
  return true;
}

// --- the page's game pads ---

void BrowserMachine::PadButton(int pad, int standard_button, bool down) {
  pads_.Button(pad, StandardButton(standard_button), down, ReadScene(ScreenMemory()));
}

void BrowserMachine::PadStick(int pad, float x, float y) { pads_.Stick(pad, x, y, ReadScene(ScreenMemory())); }

// Everything the page shows, brought up to date before the page gets its
// turn: the room's words (only a change reaches the page), the scene's
// count, the canvas, the text copy and the stored settings.
void BrowserMachine::Update(bool blink_on) {
  if (room_ != nullptr) {
    std::string room = room_->StatusText();
    if (room != shown_room_) {
      shown_room_ = std::move(room);
      PageShowRoom(shown_room_);
    }
  }
  if (std::memcmp(scene_read_, ScreenMemory(), sizeof scene_read_) != 0) {
    std::memcpy(scene_read_, ScreenMemory(), sizeof scene_read_);
    ++scene_version_;
  }
  if (picture_.Update(ScreenMemory(), blink_on)) {
    const PictureRect changed = picture_.Changed();
    PagePaint(picture_.RgbaBytes(), changed.x, changed.y, changed.width, changed.height);
    std::string text = ScreenLines();
    if (text != shown_text_) {
      shown_text_ = std::move(text);
      PageShowText(shown_text_);
    }
  }
  if (!settings_checked_ns_ || time_.NowNs() - *settings_checked_ns_ >= kSettingsCheckNs) StoreSettings();
}

void BrowserMachine::StoreSettings() {
  settings_checked_ns_ = time_.NowNs();
  if (std::optional<std::string> text = settings_.TextToStore()) PageStoreSettings(*text);
}

// On the way out: the last screen, and what the program wrote last.
void BrowserMachine::Close() {
  core_.UpdateView();
  StoreSettings();
}

void BrowserMachine::SleepUntil(uint64_t wake_ns) { PageSleepUntil(static_cast<double>(wake_ns) / 1e6); }

// --- keyboard ---

bool BrowserMachine::TakePageKey(const BrowserKey& key) {
  const PcKey pc_key = PcKeyForBrowserKey(key);
  if (pc_key.count == 0) return false;
  core_.KeyTyped(pc_key.bytes, pc_key.count);  // a full buffer drops the whole key
  return true;
}

bool BrowserMachine::TakeKeyByte(uint8_t& byte) {
  if (!core_.TakeKeyByte(byte)) return false;
  // An extended key's scan code joins the zero before it.
  if (!taken_keys_.empty() && taken_keys_.back() == std::string(1, '\0')) {
    taken_keys_.back() += static_cast<char>(byte);
    return true;
  }
  if (taken_keys_.size() == kTakenKeysKept) taken_keys_.erase(taken_keys_.begin());
  taken_keys_.emplace_back(1, static_cast<char>(byte));
  return true;
}

std::string BrowserMachine::TakenKeysText() const {
  std::string keys;
  for (const std::string& key : taken_keys_) keys += key;
  return KeyText(keys);
}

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

void BrowserMachine::Exit(int code) {
  PageProgramEnded(code);
  PageExit(code);
}
