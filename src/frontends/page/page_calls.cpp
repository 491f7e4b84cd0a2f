// The page's script behind each call; everything goes through the one
// object the page script sets up, Module.gurdoPage.
#include "frontends/page/page_calls.h"

#include <emscripten.h>

#include <cstdlib>

#include "pc/clock/bios_clock.h"
#include "pc/machine.h"
#include "pc/pixels/screen_picture.h"

namespace {

// clang-format off
EM_JS(void, JsPaint, (const uint8_t* rgba, int bytes, int x, int y, int width, int height), {
  Module.gurdoPage.paint(HEAPU8.subarray(rgba, rgba + bytes), x, y, width, height);
});

EM_JS(void, JsShowText, (const char* lines), {
  Module.gurdoPage.showText(UTF8ToString(lines));
});

EM_JS(void, JsSpeaker, (double time_ms, int kind, double hz, int open), {
  Module.gurdoPage.speaker(time_ms, kind, hz, open !== 0);
});

EM_JS(void, JsShowRoom, (const char* text), {
  Module.gurdoPage.room(UTF8ToString(text));
});

EM_JS(void, JsStoreSeat, (const char* token), {
  Module.gurdoPage.storeSeat(UTF8ToString(token));
});

EM_JS(void, JsStartAgain, (), {
  Module.gurdoPage.startAgain();
});

EM_JS(void, JsWake, (), {
  Module.gurdoPage.wake();
});

EM_JS(void, JsStdout, (const char* text), {
  Module.gurdoPage.stdout(UTF8ToString(text));
});

EM_JS(void, JsProgramEnded, (int code), {
  Module.gurdoPage.programEnded(code);
});

// A text the page keeps ("look", "settings"), as a copy in the program's
// heap that the caller frees, or 0 for none.
EM_JS(char*, JsCopyText, (const char* which), {
  const text = Module.gurdoPage.text(UTF8ToString(which));
  if (text === null) return 0;
  const size = lengthBytesUTF8(text) + 1;
  const copy = _malloc(size);
  stringToUTF8(text, copy, size);
  return copy;
});

EM_JS(void, JsStoreSettings, (const char* text), {
  Module.gurdoPage.storeSettings(UTF8ToString(text));
});

EM_ASYNC_JS(void, JsSleepUntil, (double wake_ms), {
  await Module.gurdoPage.sleepUntil(wake_ms);
});

// The program's run stays suspended here for good: unlike an exit, this
// throws nothing through the page's event handlers.
EM_ASYNC_JS(void, JsStopForGood, (), {
  await new Promise(function () {});
});
// clang-format on

std::optional<std::string> PageText(const char* which) {
  char* text = JsCopyText(which);
  if (text == nullptr) return std::nullopt;
  std::string copy(text);
  std::free(text);
  return copy;
}

}  // namespace

double PageNowMs() { return emscripten_get_now(); }

uint64_t PageTimeOfDayNs() { return LocalTimeOfDayNs(); }

std::string PageLookName() { return PageText("look").value_or(""); }

std::string PageCheckName() { return PageText("check").value_or(""); }

std::string PageJoinAddress() { return PageText("join").value_or(""); }

bool PageOwnKeysAtOnce() { return PageText("own-keys-at-once").value_or("on") != "off"; }

void PageShowRoom(const std::string& text) { JsShowRoom(text.c_str()); }

std::string PageSeatToken() { return PageText("seat").value_or(""); }

void PageStoreSeatToken(const std::string& token) { JsStoreSeat(token.c_str()); }

void PageStartAgain() { JsStartAgain(); }

void PageWake() { JsWake(); }

void PagePaint(const uint8_t* rgba, int x, int y, int width, int height) {
  JsPaint(rgba, kPictureWidth * kPictureHeight * 4, x, y, width, height);
}

void PageShowText(const std::string& lines) { JsShowText(lines.c_str()); }

// The page's script takes a tone as kind 0 with its pitch in hertz (the
// channel-2 count divides the timer's input, 0 meaning 65,536), and the
// gate as kind 1 with whether it opens.
void PageSpeaker(double time_ms, const SpeakerEvent& event) {
  const int kind = event.kind == SpeakerEvent::kTone ? 0 : 1;
  const double hz = static_cast<double>(kPitHz) / (event.divisor == 0 ? 65536 : event.divisor);
  JsSpeaker(time_ms, kind, hz, event.kind == SpeakerEvent::kOn ? 1 : 0);
}

void PageStdout(const std::string& text) { JsStdout(text.c_str()); }

void PageProgramEnded(int code) { JsProgramEnded(code); }

void PageExit(int) {
  for (;;) JsStopForGood();
}

std::optional<std::string> PageLoadSettings() { return PageText("settings"); }

void PageStoreSettings(const std::string& text) { JsStoreSettings(text.c_str()); }

void PageSleepUntil(double wake_ms) { JsSleepUntil(wake_ms); }
