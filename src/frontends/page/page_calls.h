// The browser machine's calls into the page's script (page/gurdo_page.js):
// the only code that reaches JavaScript, so the machine itself is plain C++
// (its tests put a page of their own behind these calls).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pc/speaker/speaker_event.h"

// The page's monotonic clock (performance.now()), in milliseconds.
double PageNowMs();

// The local time of day when the page asks, in nanoseconds since midnight.
uint64_t PageTimeOfDayNs();

// The look the page asks for by name (its address's look=...), or "".
std::string PageLookName();

// A check the page's tests ask the program to make before it starts (its
// address's check=...), or "".
std::string PageCheckName();

// The room the page joins by its address's join=..., or "".
std::string PageJoinAddress();

// Whether the player lets the page show its own keys at once in a room's
// game (the page's "Show own keys at once" switch, on unless turned off).
bool PageOwnKeysAtOnce();

// The words on the page's game room, shown beside the picture.
void PageShowRoom(const std::string& text);

// The token of the page's seat in its room, kept for the page's tab (its
// session storage), or ""; an empty one stored forgets it.
std::string PageSeatToken();
void PageStoreSeatToken(const std::string& token);

// The page loads itself again (its room asked the program to start again).
void PageStartAgain();

// Wakes the program from PageSleepUntil at once (a room's bundle came in).
void PageWake();

// Hands the canvas the part x, y, width, height of a picture of
// kPictureWidth x kPictureHeight RGBA pixels.
void PagePaint(const uint8_t* rgba, int x, int y, int width, int height);

// The text copy of the screen for screen readers (UTF-8 lines).
void PageShowText(const std::string& lines);

// One speaker call, stamped on the page's clock.
void PageSpeaker(double time_ms, const SpeakerEvent& event);

// A line the program wrote to standard output.
void PageStdout(const std::string& text);

// The program has ended with this exit code: the page says so, and the
// program's run stops there for good (the page starts a new one by loading
// itself again).
void PageProgramEnded(int code);
[[noreturn]] void PageExit(int code);

// The settings text kept by the page, or nullopt when it keeps none.
std::optional<std::string> PageLoadSettings();
void PageStoreSettings(const std::string& text);

// Gives the page its turn until wake_ms on the page's clock, or sooner when
// a key arrives. Returns to the program when it resumes.
void PageSleepUntil(double wake_ms);
