// The bundles queued as they come, played by the local clock behind the
// jitter buffer; after each tick the screen's hash and the host's seats.
#include "online/device/live_feed.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

#include "online/device/room_status.h"
#include "online/device/screen_report.h"
#include "online/protocol/net_messages.h"
#include "pc/clock/bios_clock.h"
#include "pc/machine.h"
#include "pc/text/shown_text.h"
#include "pc/text/stdout_lines.h"


LiveFeed::LiveFeed(uint32_t start_count, int seat, DeviceLink& link)
    : start_count_(start_count), seat_(seat), link_(link), reported_game_(FormatDeviceMessage(DeviceMessage::Game({}))) {}

void LiveFeed::WatchScreen(const uint8_t* screen_memory) { screen_ = screen_memory; }

void LiveFeed::Receive(const std::string& text, int64_t now_ns) {
  RelayMessage message;
  std::string error;
  if (!ParseRelayMessage(text, message, error)) return;
  if (stopping_) return;
  switch (message.kind) {
    case RelayMessage::kTick: {
      if (message.tick <= newest_tick_) return;  // the relay's ticks only go on
      const std::string wrong = bounds_.Check(message.tick, message.keys.size(), real_ticks_);
      if (!wrong.empty()) {
        Misbehaved(wrong);
        return;
      }
      newest_tick_ = message.tick;
      own_keys_.ConfirmedUpTo(newest_tick_);
      if (message.keys.empty()) return;
      // After keys the relay sends every tick, and the program may wake.
      pace_keyed_ = false;
      waiting_since_ns_ = -1;
      Bundle bundle{message.tick, {}};
      for (const std::string& key : message.keys) {
        bundle.keys += static_cast<char>(key.size());  // a key is one byte or two
        bundle.keys += key;
      }
      bundles_.push_back(std::move(bundle));
      return;
    }
    case RelayMessage::kHolders:
      // Who held a seat last is kept after they leave, for the end's word.
      holders_.resize(message.holders.size());
      for (size_t seat = 0; seat < message.holders.size(); ++seat) {
        if (!message.holders[seat].empty()) holders_[seat] = message.holders[seat];
      }
      away_ = message.away;
      return;
    case RelayMessage::kStop:
      stopping_ = true;
      stop_tick_ = std::min(message.tick, newest_tick_);
      stop_reason_ = ShownText(message.reason);
      return;
    case RelayMessage::kPlaced:
      if (run_ahead_) own_keys_.Placed(message.tick);
      return;
    case RelayMessage::kPong:
      if (run_ahead_ && now_ns > 0) round_trip_.Pong(message.number, now_ns);
      return;
    case RelayMessage::kWelcome:
    case RelayMessage::kAgain:  // the session's
      return;
  }
}

void LiveFeed::ConnectionLost(const std::string& why) {
  if (stopping_) return;
  stopping_ = true;
  stop_tick_ = newest_tick_;
  stop_reason_ = why;
}

// The run ends at the next idle point, with the tick played last; what
// the relay sent besides is let go.
void LiveFeed::Misbehaved(const std::string& what) {
  misbehaved_ = true;
  stopping_ = true;
  stop_tick_ = played_ticks_;
  stop_reason_ = "the relay misbehaved: " + what;
  bundles_.clear();
  keys_due_.clear();
}

// Running ahead, a key is the next tick's: the program takes it after that
// tick's step, as it would have taken it at that tick's edge alone.
void LiveFeed::KeyTyped(std::string_view bytes) {
  if (seat_ == 0) return;  // a spectator's keys go nowhere
  const std::string key(bytes);
  uint64_t stamp = 0;
  if (run_ahead_) {
    if (ahead_) stamp = std::max(played_ticks_, run_again_to_) + 1;
    own_keys_.Sent(key, stamp);
  }
  link_.Send(FormatDeviceMessage(DeviceMessage::Key(key, stamp)));
}

// After a step of ticks and the last one's keys: the screen hashed if
// that tick is a multiple of kHashEveryTicks (Play hashed those before
// it), and the host's game seats.
void LiveFeed::AfterTicks() {
  after_tick_done_ = true;
  if (screen_ == nullptr || played_ticks_ == 0) return;
  Report(played_ticks_, ScreenHash(screen_), seat_ == 1 ? GameMessage(ReadScene(screen_)) : std::string());
}

void LiveFeed::Report(uint64_t tick, uint64_t hash, const std::string& game) {
  if (tick > hashed_up_to_ && tick % kHashEveryTicks == 0) {
    link_.Send(FormatDeviceMessage(DeviceMessage::Hash(tick, hash)));
  }
  hashed_up_to_ = std::max(hashed_up_to_, tick);
  if (seat_ == 1 && game != reported_game_) {
    reported_game_ = game;
    link_.Send(game);
  }
}

int64_t LiveFeed::DueNs(uint64_t tick) const {
  return static_cast<int64_t>(TickEdgeNs(tick)) + link_lateness_ns_ +
         static_cast<int64_t>(jitter_ticks_ * TickEdgeNs(1));
}

void LiveFeed::NoteArrivals(int64_t now_ns) {
  if (newest_tick_ <= stamped_tick_) return;
  // The first bundle that came is the latest of them against its due time;
  // the newest, the earliest against its place.
  const int64_t first_late_ns = now_ns - DueNs(stamped_tick_ + 1);
  const uint64_t bundles = newest_tick_ - stamped_tick_;
  const bool first_arrivals = lateness_ns_.empty();
  lateness_ns_.push_back(now_ns - static_cast<int64_t>(TickEdgeNs(newest_tick_)));
  if (lateness_ns_.size() > kWindowTicks) lateness_ns_.pop_front();
  link_lateness_ns_ = *std::min_element(lateness_ns_.begin(), lateness_ns_.end());
  stamped_tick_ = newest_tick_;
  if (!first_arrivals && !pace_keyed_) NoteLateness(first_late_ns, bundles);
}

void LiveFeed::NoteLateness(int64_t late_ns, uint64_t bundles) {
  const auto tick_ns = static_cast<int64_t>(TickEdgeNs(1));
  if (late_ns > kLateSlackNs) {
    // Late: a buffer a tick or two bigger would have had it in time.
    spare_ticks_ = 0;
    if (late_ns <= static_cast<int64_t>(kGrowForStallTicks) * tick_ns + kLateSlackNs) {
      jitter_ticks_ = std::min(jitter_ticks_ + 1, kMaxJitterTicks);
      largest_jitter_ticks_ = std::max(largest_jitter_ticks_, jitter_ticks_);
    }
    return;
  }
  if (late_ns > kLateSlackNs - tick_ns) {
    spare_ticks_ = 0;
    return;
  }
  // A tick early or more: a buffer a tick smaller would have done.
  spare_ticks_ += bundles;
  if (spare_ticks_ < kShrinkAfterTicks || jitter_ticks_ <= kFirstJitterTicks) return;
  --jitter_ticks_;
  spare_ticks_ = 0;
}

uint64_t LiveFeed::LastDueTick(uint64_t next, int64_t now_ns) const {
  const uint64_t keyed = bundles_.empty() ? newest_tick_ : std::min(newest_tick_, bundles_.front().tick);
  uint64_t last = next;
  while (last < keyed && DueNs(last + 1) <= now_ns) ++last;
  return last;
}

IdleStep LiveFeed::Take(const LiveMoment& moment) {
  real_ticks_ = moment.real_ticks;
  if (run_ahead_) SendPing(static_cast<int64_t>(moment.now_ns));
  AskForPace(moment);
  if (ahead_) return TakeAhead(moment);
  if (!keys_due_.empty()) {
    IdleStep step{IdleStep::kKeys, 0, std::move(keys_due_.front())};
    keys_due_.pop_front();
    if (recorder_ != nullptr) recorder_->Keys(step.keys);
    return step;
  }
  // The program is idle after the last step of the ticks played last.
  if (!after_tick_done_) AfterTicks();
  if (stopping_ && played_ticks_ >= stop_tick_) {
    ended_here_ = true;
    return IdleStep{IdleStep::kEnd, 0, {}};
  }
  const auto now_ns = static_cast<int64_t>(moment.now_ns);
  NoteArrivals(now_ns);
  const uint64_t next = played_ticks_ + 1;
  IdleStep wait{IdleStep::kSleep, 0, {}};
  wait.wake_ns = UINT64_MAX;  // until something comes
  if (newest_tick_ < next) return wait;
  if (now_ns < DueNs(next)) {
    wait.wake_ns = static_cast<uint64_t>(DueNs(next));
    return wait;
  }
  if (!moment.waits_for_keys || stopping_) return Play(1);
  // Waiting for keys: the empty ticks gather, a second's worth at most.
  const uint64_t last = LastDueTick(next, now_ns);
  const bool keyed = !bundles_.empty() && bundles_.front().tick == last;
  if (keyed || last - played_ticks_ >= kHashEveryTicks) return Play(last - played_ticks_);
  // Until the last of a second's worth is due; if it is due and not in, its
  // arrival wakes the program.
  const int64_t gathered_ns = DueNs(played_ticks_ + kHashEveryTicks);
  if (gathered_ns > now_ns) wait.wake_ns = static_cast<uint64_t>(gathered_ns);
  return wait;
}

void LiveFeed::AskForPace(const LiveMoment& moment) {
  const auto now_ns = static_cast<int64_t>(moment.now_ns);
  if (!moment.waits_for_keys || ahead_ || stopping_) {
    waiting_since_ns_ = -1;
    if (pace_keyed_) {
      pace_keyed_ = false;
      link_.Send(FormatDeviceMessage(DeviceMessage::Pace(false)));
    }
    return;
  }
  if (waiting_since_ns_ < 0) waiting_since_ns_ = now_ns;
  if (pace_keyed_ || now_ns - waiting_since_ns_ < kQuietAfterNs) return;
  pace_keyed_ = true;
  link_.Send(FormatDeviceMessage(DeviceMessage::Pace(true, newest_tick_)));
}

IdleStep LiveFeed::Play(uint64_t ticks) {
  // The ticks of a step before its last show the screen as it is now (the
  // program waits for keys), before the last tick's keys change it.
  if (ticks > 1 && screen_ != nullptr) {
    const uint64_t hash = ScreenHash(screen_);
    for (uint64_t tick = (played_ticks_ / kHashEveryTicks + 1) * kHashEveryTicks; tick < played_ticks_ + ticks;
         tick += kHashEveryTicks) {
      link_.Send(FormatDeviceMessage(DeviceMessage::Hash(tick, hash)));
    }
    hashed_up_to_ = played_ticks_ + ticks - 1;
  }
  played_ticks_ += ticks;
  if (recorder_ != nullptr) recorder_->NextTicks(ticks);
  keys_of_tick_ = 0;
  if (!bundles_.empty() && bundles_.front().tick == played_ticks_) {
    for (std::string& key : bundles_.front().KeyList()) keys_due_.push_back(std::move(key));
    keys_of_tick_ = keys_due_.size();
    bundles_.pop_front();
  }
  after_tick_done_ = false;
  return IdleStep{IdleStep::kNextTick, ticks, {}};
}

std::vector<std::string> LiveFeed::Bundle::KeyList() const {
  std::vector<std::string> list;
  for (size_t at = 0; at < keys.size(); at += 1 + static_cast<uint8_t>(keys[at])) {
    list.push_back(keys.substr(at + 1, static_cast<uint8_t>(keys[at])));
  }
  return list;
}

int LiveFeed::End(int exit_code) {
  RecordUncheckedTicks();
  // Every player is told how far behind the relay the game was shown.
  WriteAll(STDERR_FILENO, "gurdo: the jitter buffer was " + std::to_string(jitter_ticks_) + " ticks at the end, " +
                              std::to_string(largest_jitter_ticks_) + " at most\n");
  if (run_ahead_) WriteAll(STDERR_FILENO, AheadFiguresText(rollbacks_, ticks_run_again_, most_ahead_, played_ticks_) + "\n");
  // The host is told, outside the program's picture, who held each seat.
  if (seat_ == 1) {
    if (!holders_.empty()) {
      WriteAll(STDERR_FILENO, "gurdo: the room's seats were held by: " + SeatHoldersText(holders_) + "\n");
    }
  }
  // A program that ends on its own ends the same way on every device; the
  // host says where, for the relay's log.
  if (!ended_here_) {
    if (seat_ == 1) {
      link_.Send(FormatDeviceMessage(DeviceMessage::End(played_ticks_, keys_of_tick_ - keys_due_.size())));
    }
    return exit_code;
  }
  // The relay's misbehaving is said as it is; it is not the game's stop.
  WriteAll(STDERR_FILENO, std::string(misbehaved_ ? "gurdo: " : "gurdo: the game stopped: ") + StopReason() + "\n");
  return kGameStoppedExitCode;
}

RoomState LiveFeed::State() const { return {seat_, holders_, away_, jitter_ticks_, StopReason()}; }

std::string LiveFeed::StopReason() const { return stopping_ ? stop_reason_ : std::string(); }
