// The browser machine: the program in a web page, compiled to WebAssembly,
// over the real-time core. Its screen is a canvas, its keys the page's
// keydown events, its speaker WebAudio, its clock the page's time of day and
// monotonic clock, and its settings file a record in the page's storage.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assist/pad_seats.h"
#include "frontends/page/browser_keys.h"
#include "frontends/page/canvas_picture.h"
#include "frontends/page/settings_mirror.h"
#include "online/device/device_session.h"
#include "pc/input/type_ahead.h"
#include "pc/machine.h"
#include "pc/realtime/realtime_core.h"
#include "pc/realtime/realtime_machine.h"

// The page's clocks (page_calls.h) as the core's time source.
class PageTime : public TimeSource {
 public:
  uint64_t NowNs() override;
  uint64_t TimeOfDayNs() override;
};

// The page's WebAudio speaker as the core's speaker output.
class PageSpeakerOutput : public SpeakerOutput {
 public:
  void Post(const TimedSpeakerEvent& event) override;
};

class BrowserMachine : public RealTimeMachine, private CoreView, private CoreWaiter, private CoreEnding {
 public:
  // A program busy this long without going idle still gives the page a turn.
  static constexpr uint64_t kBusyYieldNs = 30000000;
  static constexpr int kTypeAheadBytes = TypeAhead::kBytes;

  // With `stepped` the run's clock and keys are its steps; on a device of
  // a game room (`room`) the pads play the room's seat and the room's words
  // are shown beside the picture.
  explicit BrowserMachine(SteppedInput* stepped = nullptr, const DeviceSession* room = nullptr);

  // The machine the page talks to (the one made last), or nullptr.
  static BrowserMachine* PageMachine() { return page_machine_; }

  // Called from the page for each keydown; true when the key was the
  // program's (the page then keeps it from the browser).
  bool TakePageKey(const BrowserKey& key);

  // What is on screen, as JSON for the touch controls (scene_text.h), and
  // a count that moves at each update that changed what it reads (the
  // window's characters and attributes), so the page reads it only then.
  std::string SceneText() const;
  uint32_t SceneVersion() const { return scene_version_; }

  // Keys held down on an on-screen control by a pointer (its id), written
  // as gurdo-sim's `type` writes them: typed now and repeated until
  // released. False, and nothing typed, for a malformed text.
  bool HoldPageKeys(int pointer, std::string_view key_text);
  void ReleasePageKeys(int pointer) { core_.ReleaseKeys(pointer); }
  void ReleaseAllPageKeys() { core_.ReleaseAllKeys(); }

  // The page's game pads (the Gamepad API's index each): connected, lost,
  // a button of the standard mapping pressed or let go, the left stick
  // moved. The keys they hold are those of the scene on screen.
  void PadConnected(int pad) { pads_.Connected(pad); }
  void PadLost(int pad) { pads_.Lost(pad); }
  void PadButton(int pad, int standard_button, bool down);
  void PadStick(int pad, float x, float y);

  // The keys the program took from its keyboard buffer, the last
  // kTakenKeysKept of them, as gurdo-sim's `type` writes them: for the
  // page's tests and tools to see which keys a control's press delivered.
  static constexpr size_t kTakenKeysKept = 256;
  std::string TakenKeysText() const;
  void ForgetTakenKeys() { taken_keys_.clear(); }

  // The settings file copied to the page's storage now if the program has
  // changed it: at idle points it is looked at once a second only, so the
  // page calls this when it is hidden or closed.
  void StoreSettings();

  // The window as gurdo-sim's screen and attrs dumps show it.
  std::string ScreenLines() const;
  std::string AttrLines() const;

  // The banner, to the page's console line by line.
  void WriteStdout(std::string_view bytes) override;

 protected:
  // A key byte from the core, kept for TakenKeysText.
  bool TakeKeyByte(uint8_t& byte) override;

 private:
  // The core's view (the canvas, the text copy and the stored settings),
  // waiter (the page's turn; keys come in through TakePageKey meanwhile)
  // and ending.
  void Update(bool blink_on) override;
  bool ShowsBlinkingCells() const override { return picture_.ShowsBlinkingCells(); }
  void SleepUntil(uint64_t wake_ns) override;
  void LookForKeys(bool /*now*/) override {}
  void Close() override;
  [[noreturn]] void Exit(int code) override;

  static BrowserMachine* page_machine_;

  PageTime time_;
  PageSpeakerOutput speaker_;
  RealTimeCore core_;

  CanvasPicture picture_;
  std::string shown_text_;
  const DeviceSession* room_;
  std::string shown_room_;
  uint8_t scene_read_[kWindowRows * kScreenColumns * 2] = {};  // the window's rows as last read
  uint32_t scene_version_ = 0;
  SettingsMirror settings_;
  // Reading the file at every idle point would cost more than the rest of
  // the page's turn; a second's delay loses nothing (StoreSettings above).
  static constexpr uint64_t kSettingsCheckNs = 1000000000;
  std::optional<uint64_t> settings_checked_ns_;  // none: not yet
  std::string stdout_line_;
  PadSeats pads_;
  std::vector<std::string> taken_keys_;  // whole keys: an extended key's two bytes together
};
