// What every real-time machine (terminal, window, page) does the same way:
// the BIOS clock anchored to the time of day at start-up, the type-ahead
// buffer, the speaker's time stamps, the blink, the idle wake, recorded and
// played runs, the tests' logs and the order of the end. The machine hands
// it its parts (realtime_parts.h) and forwards the Machine calls to it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pc/clock/real_time_clock.h"
#include "pc/fiber/program_fiber.h"
#include "pc/input/held_keys.h"
#include "pc/input/stepped_input.h"
#include "pc/input/type_ahead.h"
#include "pc/machine.h"
#include "pc/realtime/realtime_parts.h"
#include "pc/speaker/speaker_call_log.h"
#include "pc/speaker/speaker_stamper.h"

// How a busy program (one that does not go idle) still has its view brought
// up to date: every period_ns. With `sleeps` it also gives the machine a
// turn then (a sleep until now, for the page's event loop), and the period
// counts from the last sleep; otherwise from the last update of the view.
struct BusyTurn {
  uint64_t period_ns;
  bool sleeps;
};

// The terminal's and the window's: the screen every 20 ms, no turn needed.
inline constexpr BusyTurn kDesktopBusyTurn{20000000, false};

class RealTimeCore : public HeldKeySink {
 public:
  // The clock starts here, read from parts.time. With `stepped` the run is
  // recorded or played back: the clock and the keys change only at idle
  // points, one step at each. The parts are used from here on, not yet.
  RealTimeCore(RealTimeParts parts, BusyTurn busy, SteppedInput* stepped = nullptr);
  ~RealTimeCore() override;
  RealTimeCore(const RealTimeCore&) = delete;
  RealTimeCore& operator=(const RealTimeCore&) = delete;

  // Machine's CurrentTickCount, TakeKeyByte and GoIdle.
  uint32_t TickCount();
  bool TakeKeyByte(uint8_t& byte);
  void GoIdle();

  // A key as typed: into the keyboard buffer, or in a recorded or played
  // run into it at the next idle point, as a step of the run.
  void KeyTyped(const uint8_t* bytes, int count);
  // Keys as typed, one or several, each into the buffer as KeyTyped puts it.
  void KeysTyped(const std::string& keys);
  // Keys held down by a holder (a touch pad's pointer, a game pad's button):
  // typed now, then repeated as a held key repeats until released. Every
  // on-screen button and pad sends its keys through here.
  void HoldKeys(int holder, const std::string& keys) override;
  void ReleaseKeys(int holder) override;
  void ReleaseAllKeys();

  // Looks for keys at once, then empties the buffer.
  void FlushKeyboard();

  void SetSpeakerDivisor(uint16_t divisor);
  void SetSpeakerGate(bool open);
  TimeOfDay GetTimeOfDay();

  // Shows the view for mode 7, hides it for any other.
  void SetVideoMode(uint8_t mode);
  // The view brought up to date now.
  void UpdateView();

  // --- the program on a stack of its own (off unless a fiber is given) ---

  // From here on the program runs on `fiber`, and the core switches back to
  // the machine's stack at every idle point and for every call of the
  // machine's parts (its view, waiter, speaker output and ending), so that
  // sleeps, signals and the audio library are met there alone.
  void RunsOn(ProgramFiber* fiber) { fiber_ = fiber; }
  // From the machine's stack: runs the program to its next idle point,
  // making the parts' calls it asks for meanwhile. False once it has ended.
  bool RunToIdle();
  // From the machine's stack, after RunToIdle: what the idle point does
  // (the view brought up to date, the sleep, a stepped run's next step).
  void PassIdlePoint();
  // Calls `call` on the machine's stack: at once there, or from the fiber
  // by a switch out and back.
  void OnMachineStack(std::function<void()> call);
  // `check` is called on the machine's stack at every idle point of a
  // stepped run, before its step and again after each sleep there.
  void CheckAtIdlePoints(std::function<void()> check) { idle_check_ = std::move(check); }
  // From the machine's stack, after RunToIdle, for a run put back: the
  // next step taken at once, without a picture or a sleep. False when no
  // step is due (the step source would have the run sleep or end).
  bool StepQuietly();

  // What the core holds at an idle point, to be put back there. The
  // speaker's calls are kept as how many the run had made.
  struct State {
    RealTimeClock clock;
    uint64_t last_turn_ns;
    TypeAhead type_ahead;
    HeldKeys held;
    SpeakerStamper stamper;
    std::optional<SteppedInput::Progress> stepped;
    uint64_t speaker_calls;
    uint16_t divisor;
    bool gate_open;
    bool active_since_idle;  // whether the program waits for keys alone
  };
  State SavedState() const;
  // A call the run makes again after this, one already sent to the
  // speaker output, is not sent again; the first that differs from what
  // was sent is, and those after it.
  void RestoreState(const State& state);
  // A run put back has caught up with the present: the calls sent before
  // that it did not make again are forgotten, and if the speaker as the run
  // left it differs from what was sent (a note it no longer plays, another
  // note), its gate and while it sounds its divisor are sent now, cutting
  // the note at once.
  void CaughtUp();
  // Speaker calls made again after a restore and not sent, so far.
  uint64_t SpeakerCallsNotResent() const { return calls_not_resent_; }

  // The program's end: the speaker's gate closed, the machine's parts given
  // back, the tests' logs closed, then the exit, with the code a recording
  // asks for.
  [[noreturn]] void End(int code);
  // The exit code a recorded run ends with instead of `code`, the recorder
  // told of the end.
  int RunEndCode(int code);

 private:
  void Update(uint64_t now_ns);
  // A busy turn when one is due; true when it slept.
  bool BusyTurnIfDue(uint64_t now_ns);
  // Sleeps until wake_ns or the next change of blinking cells shown.
  void Sleep(uint64_t wake_ns);
  void IdleNow();
  void GoIdleStepped();
  // The run's step at an idle point at now_ns, its keys put in the buffer.
  IdleStep TakeStep(uint64_t now_ns);
  // Until when a stepped run sleeps when no step is due.
  uint64_t SteppedWakeNs(uint64_t now_ns, const IdleStep& step);
  // The held keys' repeats due by now, typed.
  void TypeDueRepeats(uint64_t now_ns);
  void PostSpeakerEvent(const SpeakerEvent& event);
  // Notes the run's next speaker call: false when it was already sent.
  bool NewSpeakerCall(const SpeakerEvent& event);
  void Send(const TimedSpeakerEvent& event);
  void CloseTestLogs();

  RealTimeParts parts_;
  BusyTurn busy_;
  SteppedInput* stepped_;  // a recorded or played run, or nullptr
  RealTimeClock clock_;
  uint64_t last_turn_ns_;
  TypeAhead type_ahead_;
  HeldKeys held_;
  SpeakerStamper stamper_;
  // Since the last idle point the program read the clock, took a key or
  // called the speaker (a live run's empty ticks may wait while it did not).
  bool active_since_idle_ = true;
  FILE* key_log_ = nullptr;  // test hook (GURDO_TEST_KEY_LOG): each key byte handed over
  SpeakerCallLog speaker_log_;  // test hook (GURDO_TEST_SPEAKER_LOG), stepped runs only

  // On the fiber alone.
  ProgramFiber* fiber_ = nullptr;
  std::function<void()> machine_call_;  // asked for from the fiber, made on the machine's stack
  std::function<void()> idle_check_;    // at every idle point of a stepped run
  // The speaker as the run has it, and the calls sent to the output, of
  // which the first heard_first_ are forgotten (no state goes back so far).
  uint64_t speaker_calls_ = 0;
  uint16_t divisor_ = 0;
  bool gate_open_ = false;
  std::vector<SpeakerEvent> heard_;
  uint64_t heard_first_ = 0;
  uint16_t sent_divisor_ = 0;
  bool sent_gate_open_ = false;
  uint64_t calls_not_resent_ = 0;
};
