// The clock, idleness, keyboard buffer, speaker calls and end of a
// real-time machine, on the parts it is given.
#include "pc/realtime/realtime_core.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>

// The clock's arguments in braces: the monotonic clock is read before the
// time of day, as they are written.
RealTimeCore::RealTimeCore(RealTimeParts parts, BusyTurn busy, SteppedInput* stepped)
    : parts_(parts), busy_(busy), stepped_(stepped),
      clock_{parts.time.NowNs(), parts.time.TimeOfDayNs(), stepped},
      last_turn_ns_(busy.sleeps ? parts.time.NowNs() : 0) {
  if (const char* log_path = std::getenv("GURDO_TEST_KEY_LOG")) key_log_ = std::fopen(log_path, "a");
  if (stepped_ != nullptr) speaker_log_.OpenFromEnvironment();
}

RealTimeCore::~RealTimeCore() { CloseTestLogs(); }

void RealTimeCore::CloseTestLogs() {
  if (key_log_ != nullptr) std::fclose(key_log_);
  key_log_ = nullptr;
  speaker_log_.Close();
}

// --- the view and the machine's turns ---

void RealTimeCore::Update(uint64_t now_ns) {
  const bool blink_on = clock_.BlinkOn(now_ns);
  OnMachineStack([this, blink_on] { parts_.view.Update(blink_on); });
  if (!busy_.sleeps) last_turn_ns_ = now_ns;
}

void RealTimeCore::UpdateView() { Update(parts_.time.NowNs()); }

void RealTimeCore::SetVideoMode(uint8_t mode) {
  OnMachineStack([this, mode] {
    if (mode == kMonochromeTextMode) {
      parts_.view.Show();
    } else {
      parts_.view.Hide();
    }
  });
}

bool RealTimeCore::BusyTurnIfDue(uint64_t now_ns) {
  if (now_ns - last_turn_ns_ < busy_.period_ns) return false;
  Update(now_ns);
  if (!busy_.sleeps) return false;
  Sleep(now_ns);
  return true;
}

void RealTimeCore::Sleep(uint64_t wake_ns) {
  wake_ns = std::min(wake_ns, held_.NextRepeatNs());
  if (parts_.view.ShowsBlinkingCells()) {
    wake_ns = std::min(wake_ns, clock_.NextBlinkChangeNs(parts_.time.NowNs()));
  }
  OnMachineStack([this, wake_ns] { parts_.waiter.SleepUntil(wake_ns); });
  const uint64_t now_ns = parts_.time.NowNs();
  TypeDueRepeats(now_ns);
  if (busy_.sleeps) last_turn_ns_ = now_ns;
}

// --- clock ---

uint32_t RealTimeCore::TickCount() {
  active_since_idle_ = true;
  uint64_t now = parts_.time.NowNs();
  if (BusyTurnIfDue(now)) now = parts_.time.NowNs();
  const uint32_t count = clock_.TickCount(now);
  if (const std::optional<uint64_t> edge_ns = clock_.TakeNewTickEdge()) stamper_.NoteNewTick(*edge_ns);
  return count;
}

TimeOfDay RealTimeCore::GetTimeOfDay() {
  active_since_idle_ = true;
  return clock_.TimeOfDayAt(parts_.time.NowNs());
}

// Sleeps until the next tick edge, or for a program waiting on the keyboard
// alone a key (see RealTimeClock::IdleWakeNs); a key wakes it sooner.
// On a fiber the program only switches out here: the machine's stack does
// the idle point's work (PassIdlePoint), so a state saved at the switch is
// the moment before it.
void RealTimeCore::GoIdle() {
  if (fiber_ != nullptr) {
    fiber_->Yield();
  } else {
    IdleNow();
  }
}

void RealTimeCore::IdleNow() {
  if (stepped_ != nullptr) {
    GoIdleStepped();
    return;
  }
  const uint64_t now = parts_.time.NowNs();
  Update(now);
  parts_.speaker.DeliverWaiting();
  uint64_t wake_ns = clock_.IdleWakeNs(now);
  // Speaker events the output could not take are handed over at the next
  // idle point: it comes at the next tick edge at the latest.
  if (parts_.speaker.EventsWaiting()) wake_ns = std::min(wake_ns, clock_.NextTickEdgeNs(now));
  Sleep(wake_ns);
}

// One step of a recorded or played run at each idle point; sleeps while
// none is due. A played recording that is over keeps its last screen until
// a key is pressed.
void RealTimeCore::GoIdleStepped() {
  for (;;) {
    if (idle_check_) idle_check_();
    const uint64_t now = parts_.time.NowNs();
    Update(now);
    const IdleStep step = TakeStep(now);
    switch (step.kind) {
      case IdleStep::kKeys:
      case IdleStep::kNextTick:
      case IdleStep::kNothing:
        active_since_idle_ = false;
        return;
      case IdleStep::kEnd:
        End(0);
      case IdleStep::kSleep:
        break;
    }
    parts_.speaker.DeliverWaiting();
    Sleep(SteppedWakeNs(now, step));
  }
}

// A recorded or played run wakes at every tick edge. A live run's source
// says when it wants to be asked again; a machine whose sleep ends when
// the source's steps come in need not wake sooner (but within a second,
// and at the next tick edge while speaker events wait).
uint64_t RealTimeCore::SteppedWakeNs(uint64_t now_ns, const IdleStep& step) {
  const uint64_t edge_ns = clock_.NextTickEdgeNs(now_ns);
  if (step.wake_ns == 0) return edge_ns;
  if (!parts_.waiter.WokenByArrivals() || parts_.speaker.EventsWaiting()) return std::min(edge_ns, step.wake_ns);
  return std::min(step.wake_ns, now_ns + RealTimeClock::kKeysOnlySleepNs);
}

// What is left of a step once its keys are in the keyboard buffer (as far
// as it has room) is its kind and its wake.
IdleStep RealTimeCore::TakeStep(uint64_t now_ns) {
  IdleStep step = clock_.TakeStep(now_ns, type_ahead_.Room(), !active_since_idle_);
  if (step.kind == IdleStep::kKeys) {
    type_ahead_.Store(reinterpret_cast<const uint8_t*>(step.keys.data()), static_cast<int>(step.keys.size()));
    step.keys.clear();
  }
  return step;
}

// --- keyboard ---

void RealTimeCore::KeyTyped(const uint8_t* bytes, int count) {
  if (stepped_ != nullptr) {
    stepped_->KeyTyped(std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count)));
    return;
  }
  type_ahead_.Store(bytes, count);
}

void RealTimeCore::KeysTyped(const std::string& keys) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(keys.data());
  const int size = static_cast<int>(keys.size());
  for (int i = 0; i < size;) {
    const int count = bytes[i] == 0 && i + 1 < size ? 2 : 1;
    KeyTyped(bytes + i, count);
    i += count;
  }
}

void RealTimeCore::HoldKeys(int holder, const std::string& keys) {
  held_.Press(holder, keys, parts_.time.NowNs());
  KeysTyped(keys);
}

void RealTimeCore::ReleaseKeys(int holder) { held_.Release(holder); }

void RealTimeCore::ReleaseAllKeys() { held_.ReleaseAll(); }

void RealTimeCore::TypeDueRepeats(uint64_t now_ns) {
  if (!held_.AnyHeld()) return;
  const std::string keys = held_.TakeDueRepeats(now_ns);
  if (!keys.empty()) KeysTyped(keys);
}

bool RealTimeCore::TakeKeyByte(uint8_t& byte) {
  if (type_ahead_.Empty()) {
    OnMachineStack([this] { parts_.waiter.LookForKeys(false); });
    TypeDueRepeats(parts_.time.NowNs());
  }
  BusyTurnIfDue(parts_.time.NowNs());
  if (!type_ahead_.Take(byte)) return false;
  active_since_idle_ = true;
  stamper_.NoteKey();
  if (key_log_ != nullptr) {
    std::fprintf(key_log_, "%u\n", static_cast<unsigned>(byte));
    std::fflush(key_log_);
  }
  return true;
}

void RealTimeCore::FlushKeyboard() {
  active_since_idle_ = true;
  OnMachineStack([this] { parts_.waiter.LookForKeys(true); });
  type_ahead_.Clear();
}

// --- speaker ---

void RealTimeCore::PostSpeakerEvent(const SpeakerEvent& event) {
  active_since_idle_ = true;
  const TimedSpeakerEvent timed{event, stamper_.Stamp(parts_.time.NowNs())};
  if (fiber_ != nullptr && !NewSpeakerCall(event)) return;
  Send(timed);
  if (stepped_ != nullptr) speaker_log_.Note(stepped_->ElapsedTicks(), event);
}

void RealTimeCore::Send(const TimedSpeakerEvent& event) {
  // After a run put back, the output may hold another divisor than the run
  // has: it is given the run's before the gate opens.
  if (fiber_ != nullptr && event.kind == SpeakerEvent::kOn && sent_divisor_ != divisor_) {
    Send({{SpeakerEvent::kTone, divisor_}, event.time_ns});
  }
  OnMachineStack([this, event] { parts_.speaker.Post(event); });
  if (fiber_ == nullptr) return;
  if (event.kind == SpeakerEvent::kTone) {
    sent_divisor_ = event.divisor;
  } else {
    sent_gate_open_ = event.kind == SpeakerEvent::kOn;
  }
}

// The calls sent are kept as far back as a state is put back; a call
// further back counts as sent.
bool RealTimeCore::NewSpeakerCall(const SpeakerEvent& event) {
  constexpr size_t kHeardKept = 16384;
  if (event.kind == SpeakerEvent::kTone) {
    divisor_ = event.divisor;
  } else {
    gate_open_ = event.kind == SpeakerEvent::kOn;
  }
  const uint64_t call = speaker_calls_++;
  if (call < heard_first_) {
    ++calls_not_resent_;
    return false;
  }
  const size_t at = static_cast<size_t>(call - heard_first_);
  if (at < heard_.size()) {
    const SpeakerEvent& sent = heard_[at];
    if (sent.kind == event.kind && sent.divisor == event.divisor) {
      ++calls_not_resent_;
      return false;
    }
    heard_.resize(at);  // the run goes another way from here
  }
  heard_.push_back(event);
  if (heard_.size() >= 2 * kHeardKept) {
    heard_.erase(heard_.begin(), heard_.begin() + kHeardKept);
    heard_first_ += kHeardKept;
  }
  return true;
}

void RealTimeCore::SetSpeakerDivisor(uint16_t divisor) {
  PostSpeakerEvent({SpeakerEvent::kTone, divisor});
}

void RealTimeCore::SetSpeakerGate(bool open) { PostSpeakerEvent(SpeakerGateEvent(open)); }

// --- the end ---

int RealTimeCore::RunEndCode(int code) { return stepped_ != nullptr ? stepped_->End(code) : code; }

// A recording that could not be written whole is told of last, the machine's
// screen given back.
void RealTimeCore::End(int code) {
  SetSpeakerGate(false);
  OnMachineStack([this, code] {
    parts_.ending.Close();
    CloseTestLogs();
    parts_.ending.Exit(RunEndCode(code));
  });
  std::abort();  // not reached: the compiler does not carry noreturn through a virtual call
}

// --- the program on a stack of its own ---

void RealTimeCore::OnMachineStack(std::function<void()> call) {
  if (fiber_ == nullptr || !fiber_->OnFiber()) {
    call();
    return;
  }
  machine_call_ = std::move(call);
  fiber_->Yield();
}

bool RealTimeCore::RunToIdle() {
  while (fiber_->Resume()) {
    if (!machine_call_) return true;
    const std::function<void()> call = std::move(machine_call_);
    machine_call_ = nullptr;
    call();
  }
  return false;
}

void RealTimeCore::PassIdlePoint() { IdleNow(); }

bool RealTimeCore::StepQuietly() {
  const IdleStep step = TakeStep(parts_.time.NowNs());
  if (step.kind != IdleStep::kKeys && step.kind != IdleStep::kNextTick && step.kind != IdleStep::kNothing) return false;
  active_since_idle_ = false;
  return true;
}

RealTimeCore::State RealTimeCore::SavedState() const {
  std::optional<SteppedInput::Progress> stepped;
  if (stepped_ != nullptr) stepped = stepped_->SavedProgress();
  return {clock_, last_turn_ns_, type_ahead_, held_, stamper_, std::move(stepped), speaker_calls_, divisor_,
          gate_open_, active_since_idle_};
}

void RealTimeCore::RestoreState(const State& state) {
  clock_ = state.clock;
  last_turn_ns_ = state.last_turn_ns;
  type_ahead_ = state.type_ahead;
  held_ = state.held;
  stamper_ = state.stamper;
  if (stepped_ != nullptr && state.stepped) stepped_->RestoreProgress(*state.stepped);
  speaker_calls_ = state.speaker_calls;
  divisor_ = state.divisor;
  gate_open_ = state.gate_open;
  active_since_idle_ = state.active_since_idle;
}

void RealTimeCore::CaughtUp() {
  if (speaker_calls_ >= heard_first_ && speaker_calls_ - heard_first_ < heard_.size()) {
    heard_.resize(static_cast<size_t>(speaker_calls_ - heard_first_));
  }
  const uint64_t now_ns = parts_.time.NowNs();
  if (gate_open_ && divisor_ != sent_divisor_) Send({{SpeakerEvent::kTone, divisor_}, now_ns});
  if (gate_open_ != sent_gate_open_) Send({SpeakerGateEvent(gate_open_), now_ns});
}
