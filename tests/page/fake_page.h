// A page for the browser machine's tests, behind the machine's page calls:
// a clock that moves only when the test or the machine's sleep moves it,
// and a record of every call.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frontends/page/canvas_picture.h"
#include "pc/speaker/speaker_event.h"

struct FakePage {
  struct PageSpeakerEvent : SpeakerEvent {
    double time_ms;
  };

  double now_ms = 5000;
  uint64_t time_of_day_ns = 0;
  std::string look;
  std::optional<std::string> stored_settings;

  std::vector<double> sleeps;  // the wake time of each sleep asked for
  std::vector<PageSpeakerEvent> speaker;
  std::vector<std::string> stored_texts;
  std::vector<std::string> stdout_lines;
  std::vector<PictureRect> paints;
  std::string shown_text;
  std::vector<std::string> shown_room;  // each line shown beside the picture
  int ended_code = -1;

  // Called in each sleep, after the clock has moved to the wake time.
  std::function<void()> on_sleep;
};

// The page the calls go to; each test sets its own.
extern FakePage* TestPage;

// Thrown by the page's end of the program, to unwind the test's call.
struct PageExited {
  int code;
};
