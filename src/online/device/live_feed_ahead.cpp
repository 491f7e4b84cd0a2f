// A live feed running ahead of the relay during a game: this device's own
// keys at once, each tick's end saved, and the run put back and run again
// where a bundle differs from what was played.
#include <algorithm>
#include <cstdio>

#include "online/device/live_feed.h"
#include "online/device/screen_report.h"
#include "online/protocol/net_messages.h"
#include "pc/clock/bios_clock.h"

std::string AheadFiguresText(uint64_t rollbacks, uint64_t ticks_run_again, uint64_t most_ahead, uint64_t ticks) {
  const double seconds = static_cast<double>(TickEdgeNs(ticks)) / 1e9;
  const auto rate = [seconds](uint64_t count) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds > 0 ? static_cast<double>(count) / seconds : 0.0);
    return std::string(text);
  };
  return "gurdo: running ahead: " + std::to_string(rollbacks) + " moments put back (" + rate(rollbacks) +
         " a second), " + std::to_string(ticks_run_again) + " ticks run again (" + rate(ticks_run_again) +
         " a second), at most " + std::to_string(most_ahead) + " ticks ahead";
}

void LiveFeed::SendPing(int64_t now_ns) {
  const int64_t every_ns = ahead_ ? RoundTrip::kPingEveryNs : RoundTrip::kIdlePingEveryNs;
  if (const uint64_t number = round_trip_.PingDue(now_ns, every_ns)) {
    link_.Send(FormatDeviceMessage(DeviceMessage::Ping(number)));
  }
}

std::vector<std::string> LiveFeed::KeysOf(uint64_t tick) const {
  if (tick > newest_tick_) return own_keys_.For(tick);
  for (const Bundle& bundle : bundles_) {
    if (bundle.tick == tick) return bundle.KeyList();
    if (bundle.tick > tick) break;
  }
  return {};
}

// The relay sends tick T at its place on the room's time line, which this
// device sees a link's lateness later; a key sent a round trip (and the
// slack) before that reaches the relay before it sends T.
int64_t LiveFeed::AheadDueNs(uint64_t tick) const {
  return static_cast<int64_t>(TickEdgeNs(tick)) + link_lateness_ns_ - round_trip_.ShortestNs() - kLeadSlackNs;
}

IdleStep LiveFeed::TakeAhead(const LiveMoment& moment) {
  if (!keys_due_.empty()) {
    // A key that took the program out of the game (a question, the menu,
    // the end) was a guess until its tick is confirmed: the tick's other
    // keys wait for that, the program idle where it is.
    const bool confirmed = played_ticks_ <= newest_tick_ && checked_ + 1 == played_ticks_;
    if (screen_ != nullptr && !confirmed && !ShowsGame(screen_)) {
      IdleStep wait{IdleStep::kSleep, 0, {}};
      wait.wake_ns = UINT64_MAX;
      return wait;
    }
    IdleStep step{IdleStep::kKeys, 0, std::move(keys_due_.front())};
    keys_due_.pop_front();
    return step;
  }
  after_tick_done_ = true;  // the tick's end was seen at the idle point
  if (stopping_ && played_ticks_ >= stop_tick_) {
    ended_here_ = true;
    return IdleStep{IdleStep::kEnd, 0, {}};
  }
  const uint64_t next = played_ticks_ + 1;
  if (next <= run_again_to_) {
    ++ticks_run_again_;
    return PlayAhead(next);
  }
  const auto now_ns = static_cast<int64_t>(moment.now_ns);
  NoteArrivals(now_ns);
  IdleStep wait{IdleStep::kSleep, 0, {}};
  wait.wake_ns = UINT64_MAX;  // until a bundle comes
  if (!may_go_on_) return wait;
  if (next > newest_tick_ && (stopping_ || next > checked_ + kMostAheadTicks)) return wait;
  const int64_t due_ns = AheadDueNs(next);
  if (now_ns < due_ns) {
    wait.wake_ns = static_cast<uint64_t>(due_ns);
    return wait;
  }
  return PlayAhead(next);
}

IdleStep LiveFeed::PlayAhead(uint64_t tick) {
  played_ticks_ = tick;
  PlayedTick played;
  played.keys = KeysOf(tick);
  keys_due_.assign(played.keys.begin(), played.keys.end());
  keys_of_tick_ = keys_due_.size();
  played_.push_back(std::move(played));
  most_ahead_ = std::max(most_ahead_, tick - checked_);
  after_tick_done_ = false;
  return IdleStep{IdleStep::kNextTick, 1, {}};
}

void LiveFeed::AtIdlePoint(RealTimeMachine& machine) {
  if (!run_ahead_ || misbehaved_) return;
  const bool end_of_tick = keys_due_.empty() && !after_tick_done_;
  if (!ahead_) {
    machine.HoldFileWrites(false);
    if (!end_of_tick) return;
    // The lockstep tick's end, as the next Take would see it.
    AfterTicks();
    if (!stopping_ && screen_ != nullptr && ShowsGame(screen_) && machine.CanSave()) StartAhead(machine);
    return;
  }
  if (end_of_tick) EndOfTick(machine);
  CheckPlayed(machine);
  if (checked_ == played_ticks_ && keys_due_.empty() && !may_go_on_) {
    // Out of the game, every tick played confirmed: lockstep again.
    ahead_ = false;
    while (!moments_.empty()) {
      spare_moments_.push_back(std::move(moments_.back()));
      moments_.pop_back();
    }
  }
  machine.HoldFileWrites(ahead_ && TickMayBeUndone());
}

void LiveFeed::StartAhead(RealTimeMachine& machine) {
  ahead_ = true;
  may_go_on_ = true;
  checked_ = played_ticks_;
  played_.clear();
  held_writes_seen_ = machine.HeldFileWrites();
  SaveMoment(machine);
}

void LiveFeed::SaveMoment(RealTimeMachine& machine) {
  if (spare_moments_.empty()) {
    moments_.emplace_back();
  } else {
    moments_.push_back(std::move(spare_moments_.back()));
    spare_moments_.pop_back();
  }
  machine.SaveState(moments_.back());
}

// The program goes on ahead only from a game's tick whose end is saved;
// from any other it waits until the relay has confirmed all it played.
void LiveFeed::EndOfTick(RealTimeMachine& machine) {
  after_tick_done_ = true;
  if (played_.empty()) return;
  PlayedTick& tick = played_.back();
  bool in_game = false;
  if (screen_ != nullptr) {
    const Scene scene = ReadScene(screen_);
    in_game = ShowsGame(scene);
    if (played_ticks_ % kHashEveryTicks == 0) tick.hash = ScreenHash(screen_);
    if (seat_ == 1) tick.game = GameMessage(scene);
  }
  tick.held_writes = machine.HeldFileWrites() - held_writes_seen_;
  held_writes_seen_ = machine.HeldFileWrites();
  const bool saved = machine.CanSave();
  if (saved) SaveMoment(machine);
  may_go_on_ = saved && !stopping_ && in_game;
}

void LiveFeed::CheckPlayed(RealTimeMachine& machine) {
  const bool mid_tick = !keys_due_.empty() || !after_tick_done_;
  while (checked_ < std::min(newest_tick_, played_ticks_) && !played_.empty()) {
    const uint64_t tick = checked_ + 1;
    const bool keyed = !bundles_.empty() && bundles_.front().tick == tick;
    const std::vector<std::string> confirmed = keyed ? bundles_.front().KeyList() : std::vector<std::string>();
    if (confirmed != played_.front().keys) {
      RunAgain(machine, 0);
      return CheckPlayed(machine);
    }
    // A tick whose keys are still being taken is the room's, as far as it
    // went; it is counted at its end, where its moment is saved.
    if (mid_tick && tick == played_ticks_) return;
    // A settings write held in a tick now the room's is made: the tick is
    // run again with writes let through.
    if (played_.front().held_writes > 0 && tick != written_through_tick_) {
      written_through_tick_ = tick;
      RunAgain(machine, tick);
      return CheckPlayed(machine);
    }
    Report(tick, played_.front().hash, played_.front().game);
    if (recorder_ != nullptr) {
      recorder_->NextTick();
      for (const std::string& key : played_.front().keys) recorder_->Keys(key);
    }
    if (keyed) bundles_.pop_front();
    played_.pop_front();
    if (!moments_.empty()) {
      spare_moments_.push_back(std::move(moments_.front()));
      moments_.pop_front();
    }
    checked_ = tick;
  }
}

void LiveFeed::RunAgain(RealTimeMachine& machine, uint64_t write_through_tick) {
  if (moments_.empty()) return;
  const uint64_t to = std::max(played_ticks_, run_again_to_);
  machine.RestoreState(moments_.front());
  while (moments_.size() > 1) {
    spare_moments_.push_back(std::move(moments_.back()));
    moments_.pop_back();
  }
  if (write_through_tick == 0) ++rollbacks_;
  played_.clear();
  played_ticks_ = checked_;
  keys_due_.clear();
  after_tick_done_ = true;
  may_go_on_ = true;
  held_writes_seen_ = machine.HeldFileWrites();
  run_again_to_ = to;
  // A tick that ends outside a game, or cannot be saved, ends the run
  // again there: the device waits for the relay from it.
  while ((played_ticks_ < run_again_to_ && may_go_on_) || !keys_due_.empty()) {
    const bool in_written_tick = keys_due_.empty() ? played_ticks_ + 1 == write_through_tick
                                                    : played_ticks_ == write_through_tick;
    machine.HoldFileWrites(!in_written_tick);
    if (!machine.StepQuietly() || !machine.RunToIdle()) break;
    if (keys_due_.empty() && !after_tick_done_) EndOfTick(machine);
  }
  run_again_to_ = 0;
  machine.CaughtUp();
}

void LiveFeed::RecordUncheckedTicks() {
  if (!ahead_ || recorder_ == nullptr) return;
  uint64_t tick = checked_;
  for (const PlayedTick& played : played_) {
    if (++tick > newest_tick_) return;
    const size_t taken = tick == played_ticks_ ? keys_of_tick_ - keys_due_.size() : played.keys.size();
    recorder_->NextTick();
    for (size_t i = 0; i < taken && i < played.keys.size(); ++i) recorder_->Keys(played.keys[i]);
  }
}

bool LiveFeed::TickMayBeUndone() const {
  return checked_ < played_ticks_ || (keys_due_.empty() && played_ticks_ + 1 > newest_tick_);
}
