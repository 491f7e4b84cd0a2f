// The clock, idleness, keyboard buffer and speaker of the terminal and
// window machines.
#include "machine/desktop/desktop_machine.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

// The clock's arguments in braces: the steady clock is read before the time
// of day, as they are written.
DesktopMachine::DesktopMachine(SteppedInput* stepped)
    : stepped_(stepped), clock_{SteadyNs(), LocalTimeOfDayNs(), stepped}, speaker_(SteadyNs) {
  if (const char* log_path = std::getenv("GURDO_TEST_KEY_LOG")) key_log_ = std::fopen(log_path, "a");
  if (stepped_ != nullptr) speaker_log_.OpenFromEnvironment();
}

DesktopMachine::~DesktopMachine() { CloseTestLogs(); }

void DesktopMachine::CloseTestLogs() {
  if (key_log_ != nullptr) std::fclose(key_log_);
  key_log_ = nullptr;
  speaker_log_.Close();
}

void DesktopMachine::Update(uint64_t now_ns) {
  UpdateView(now_ns);
  last_update_ns_ = now_ns;
}

void DesktopMachine::UpdateIfDue(uint64_t now_ns) {
  if (now_ns - last_update_ns_ >= kBusyUpdateNs) Update(now_ns);
}

// --- clock ---

uint32_t DesktopMachine::CurrentTickCount() {
  const uint64_t now = SteadyNs();
  UpdateIfDue(now);
  return clock_.TickCount(now, stamper_);
}

TimeOfDay DesktopMachine::GetTimeOfDay() { return clock_.TimeOfDayAt(SteadyNs()); }

void DesktopMachine::GoIdle() {
  if (stepped_ != nullptr) {
    GoIdleStepped();
    return;
  }
  const uint64_t now = SteadyNs();
  Update(now);
  speaker_.DeliverWaiting();
  uint64_t wake_ns = clock_.IdleWakeNs(now);
  // Speaker events a full ring could not take are handed over at the next
  // idle point: it comes at the next tick edge at the latest.
  if (speaker_.EventsWaiting()) wake_ns = std::min(wake_ns, clock_.NextTickEdgeNs(now));
  SleepUntil(wake_ns);
}

// One step of a recorded or played run at each idle point; sleeps while
// none is due. A played recording that is over keeps its last screen until
// a key is pressed.
void DesktopMachine::GoIdleStepped() {
  for (;;) {
    const uint64_t now = SteadyNs();
    Update(now);
    switch (clock_.TakeStepInto(now, type_ahead_)) {
      case IdleStep::kKeys:
      case IdleStep::kNextTick:
      case IdleStep::kNothing:
        return;
      case IdleStep::kEnd:
        EndProcess(0);
      case IdleStep::kSleep:
        break;
    }
    speaker_.DeliverWaiting();
    SleepUntil(clock_.NextTickEdgeNs(now));
  }
}

// --- keyboard ---

void DesktopMachine::KeyTyped(const uint8_t* bytes, int count) {
  if (stepped_ != nullptr) {
    stepped_->KeyTyped(std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count)));
    return;
  }
  type_ahead_.Store(bytes, count);
}

bool DesktopMachine::TakeKeyByte(uint8_t& byte) {
  if (type_ahead_.Empty()) LookForKeys();
  UpdateIfDue(SteadyNs());
  if (!type_ahead_.Take(byte)) return false;
  stamper_.NoteKey();
  if (key_log_ != nullptr) {
    std::fprintf(key_log_, "%u\n", static_cast<unsigned>(byte));
    std::fflush(key_log_);
  }
  return true;
}

// --- speaker ---

void DesktopMachine::PostSpeakerEvent(SpeakerEvent event) {
  event.time_ns = stamper_.Stamp(SteadyNs());
  speaker_.Post(event);
  if (stepped_ != nullptr) speaker_log_.Note(stepped_->ElapsedTicks(), event);
}

void DesktopMachine::SetSpeakerDivisor(uint16_t divisor) {
  PostSpeakerEvent({0, SpeakerEvent::kDivisor, divisor, false});
}

void DesktopMachine::SetSpeakerGate(bool open) {
  PostSpeakerEvent({0, SpeakerEvent::kGate, 0, open});
}
