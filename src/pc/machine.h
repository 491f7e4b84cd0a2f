// The stand-in PC: everything the program asks of the hardware, the BIOS and
// DOS, behind one narrow interface that every machine implements.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenBytes = kScreenColumns * kScreenRows * 2;  // 4,000

// The monochrome text mode, 80x25, that the program sets at start-up.
inline constexpr uint8_t kMonochromeTextMode = 7;

// The program draws only in the top-left window of the screen; the front
// ends show that window alone.
inline constexpr int kWindowColumns = 40;
inline constexpr int kWindowRows = 16;

// The BIOS clock: 1,193,182 / 65,536 ticks per second, counted since
// midnight and set back to 0 when the count reaches this value.
inline constexpr uint32_t kPitHz = 1193182;
inline constexpr uint32_t kTicksPerDay = 1573040;

struct TimeOfDay {
  uint8_t hours;
  uint8_t minutes;
  uint8_t seconds;
  uint8_t hundredths;
};

// The scan-line pair of the hardware cursor; bit 5 of the start line hides it.
struct CursorShape {
  uint8_t start_line;
  uint8_t end_line;
};

// The BIOS time of day for a count of ticks since midnight, and back.
TimeOfDay TimeOfDayForTicks(uint32_t ticks_since_midnight);
uint32_t TicksForTimeOfDay(const TimeOfDay& time);
// The earliest time of day within a tick: the one a recording names for its
// start, since TicksForTimeOfDay gives that tick back for it.
TimeOfDay FirstTimeOfDayInTick(uint32_t ticks_since_midnight);

class Machine {
 public:
  virtual ~Machine() = default;

  // Screen memory, 80x25 cells of (character, attribute), rows end to end.
  // Written by the text screen code; a write outside the 4,000 bytes is
  // dropped. Every machine shows whatever is in it.
  void WriteScreen(uint32_t offset, uint8_t value) {
    if (offset < static_cast<uint32_t>(kScreenBytes)) screen_[offset] = value;
  }
  // A whole cell, character then attribute, dropped as one when outside.
  // Written as a subtraction so that no offset near the top wraps past it.
  void WriteScreenCell(uint32_t offset, uint8_t character, uint8_t attribute) {
    if (offset < static_cast<uint32_t>(kScreenBytes) - 1) {
      screen_[offset] = character;
      screen_[offset + 1] = attribute;
    }
  }
  uint8_t ReadScreen(uint32_t offset) const {
    return offset < static_cast<uint32_t>(kScreenBytes) ? screen_[offset] : 0;
  }
  const uint8_t* ScreenMemory() const { return screen_; }

  // Video mode: set at start-up (7) and restored on the way out.
  virtual void SetVideoMode(uint8_t mode) { video_mode_ = mode; }
  uint8_t VideoMode() const { return video_mode_; }

  // Cursor shape: read and written back by ShowCursor.
  virtual void SetCursorShape(CursorShape shape) { cursor_shape_ = shape; }
  CursorShape GetCursorShape() const { return cursor_shape_; }

  // The BIOS tick count since midnight (0 .. kTicksPerDay - 1). Called by
  // ReadTicks whenever the program looks at the clock.
  uint32_t TickCount();

  // One byte from the keyboard without waiting: 0 when none is waiting; an
  // extended key arrives as 0, then its scan code. Called by PollKey.
  uint8_t ReadKeyByte();

  // Empties the type-ahead buffer. Called by FlushKeys.
  virtual void FlushKeyboard() = 0;

  // Speaker: the channel-2 divisor (tone 1,193,182 / d Hz, 0 meaning
  // 65,536) and the gate. Called by SetTone, SpeakerOn and SpeakerOff.
  virtual void SetSpeakerDivisor(uint16_t divisor) = 0;
  virtual void SetSpeakerGate(bool open) = 0;

  // The DOS time of day, for seeding the random digits before each game.
  virtual TimeOfDay GetTimeOfDay() = 0;

  // Standard output, for the banner line (bytes as the program writes them,
  // line end included).
  virtual void WriteStdout(std::string_view bytes) = 0;

  // Ends the program with an exit code. Called by ExitToDos only.
  [[noreturn]] virtual void EndProcess(int code) = 0;

  // Whether the program's writes to its files are held: a machine running
  // again ticks it has already run (after putting back a saved state) made
  // those writes the first time. Called by the settings file before it
  // writes; the file is still opened, read and closed as always.
  virtual bool FileWritesHeld() { return false; }

 protected:
  Machine();

  // What this base holds, for a machine whose state is saved at an idle
  // point and put back.
  struct BaseState {
    uint8_t screen[kScreenBytes];
    uint8_t video_mode;
    CursorShape cursor_shape;
    uint32_t last_tick_count;
    int empty_reads;
  };
  void SaveBase(BaseState& state) const;
  void RestoreBase(const BaseState& state);

  // What the clock and keyboard hold now, without the idleness rule.
  virtual uint32_t CurrentTickCount() = 0;
  virtual bool TakeKeyByte(uint8_t& byte) = 0;

  // The program has read the same clock and no key several times in a row:
  // it has done all it can do at this moment. A real-time machine (the
  // terminal, the window, the page) brings its screen up to date and sleeps
  // until the next tick edge or key (a program that read only keys since
  // its last idle point waits for a key); the simulated machine moves its
  // virtual clock on. The read that found the
  // program idle still returns what it found; the change shows at the next.
  virtual void GoIdle() = 0;

  // How many empty reads in a row make the program idle.
  static constexpr int kIdleReads = 8;

 private:
  void NoteEmptyRead();

  uint8_t screen_[kScreenBytes];
  uint8_t video_mode_ = 3;
  CursorShape cursor_shape_{0x06, 0x07};
  uint32_t last_tick_count_ = 0xFFFFFFFF;
  int empty_reads_ = 0;
};
