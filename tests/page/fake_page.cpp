// The page calls answered by the test's FakePage.
#include "page/fake_page.h"

#include "frontends/page/page_calls.h"

// Answers each call from the FakePage that TestPage points to, or records its arguments there.
// Except for PageExit, the functions follow the pointer unchecked, so a test must set it before
// the first call.
FakePage* TestPage = nullptr;

double PageNowMs() { return TestPage->now_ms; }

uint64_t PageTimeOfDayNs() { return TestPage->time_of_day_ns; }

std::string PageLookName() { return TestPage->look; }

void PagePaint(const uint8_t*, int x, int y, int width, int height) {
  TestPage->paints.push_back({x, y, width, height});
}

void PageShowText(const std::string& lines) { TestPage->shown_text = lines; }

void PageShowRoom(const std::string& text) { TestPage->shown_room.push_back(text); }

void PageSpeaker(double time_ms, const SpeakerEvent& event) {
  TestPage->speaker.push_back({event, time_ms});
}

void PageStdout(const std::string& text) { TestPage->stdout_lines.push_back(text); }

void PageProgramEnded(int code) { TestPage->ended_code = code; }

// Throwing means control does not return to the caller.
void PageExit(int code) { throw PageExited{code}; }

std::optional<std::string> PageLoadSettings() { return TestPage->stored_settings; }

void PageStoreSettings(const std::string& text) { TestPage->stored_texts.push_back(text); }

void PageSleepUntil(double wake_ms) {
  TestPage->sleeps.push_back(wake_ms);
  // The clock never runs backwards: from 5000, a wake time of 5055 moves it to 5055, while 4990 is
  // recorded but leaves it at 5000.
  if (wake_ms > TestPage->now_ms) TestPage->now_ms = wake_ms;
  if (TestPage->on_sleep) TestPage->on_sleep();
}
