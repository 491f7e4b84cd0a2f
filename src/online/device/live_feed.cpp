// The bundles queued as they come, played by the local clock behind the
// jitter buffer; after each tick the screen's hash and the host's seats.
#include "online/device/live_feed.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

#include "assist/screen_scene.h"
#include "online/device/room_status.h"
#include "online/protocol/net_messages.h"
#include "pc/machine.h"
#include "pc/text/shown_text.h"
#include "pc/text/stdout_lines.h"

namespace {

// FNV-1a over the screen memory.
uint64_t ScreenHash(const uint8_t* screen) {
  uint64_t hash = 14695981039346656037ull;
  for (int i = 0; i < kScreenBytes; ++i) {
    hash ^= screen[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string GameMessage(const uint8_t* screen) {
  const Scene scene = ReadScene(screen);
  std::vector<SeatKeys> seats;
  if (scene.kind == SceneKind::kGame) {
    for (int seat = 0; seat < scene.seat_count; ++seat) {
      seats.push_back({scene.seats[seat].aim_keys, scene.seats[seat].fire_keys});
    }
  }
  return FormatDeviceMessage(DeviceMessage::Game(std::move(seats)));
}

}  // namespace

LiveFeed::LiveFeed(uint32_t start_count, int seat, DeviceLink& link)
    : start_count_(start_count), seat_(seat), link_(link), reported_game_(FormatDeviceMessage(DeviceMessage::Game({}))) {}

void LiveFeed::WatchScreen(const uint8_t* screen_memory) { screen_ = screen_memory; }

void LiveFeed::Receive(const std::string& text) {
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
      if (message.keys.empty()) return;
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

void LiveFeed::KeyTyped(std::string_view bytes) {
  if (seat_ == 0) return;  // a spectator's keys go nowhere
  link_.Send(FormatDeviceMessage(DeviceMessage::Key(std::string(bytes))));
}

void LiveFeed::AfterTick() {
  if (screen_ == nullptr) return;
  if (played_ticks_ % kHashEveryTicks == 0) {
    link_.Send(FormatDeviceMessage(DeviceMessage::Hash(played_ticks_, ScreenHash(screen_))));
  }
  if (seat_ == 1) {
    std::string game = GameMessage(screen_);
    if (game != reported_game_) {
      reported_game_ = game;
      link_.Send(game);
    }
  }
}

IdleStep LiveFeed::Take(uint64_t real_ticks) {
  real_ticks_ = real_ticks;
  if (!keys_due_.empty()) {
    IdleStep step{IdleStep::kKeys, 0, std::move(keys_due_.front())};
    keys_due_.pop_front();
    return step;
  }
  // The program is idle after the last step of the tick played last.
  if (!after_tick_done_) {
    after_tick_done_ = true;
    if (played_ticks_ > 0) AfterTick();
  }
  if (stopping_ && played_ticks_ >= stop_tick_) {
    ended_here_ = true;
    return IdleStep{IdleStep::kEnd, 0, {}};
  }
  const uint64_t next = played_ticks_ + 1;
  const uint64_t backlog = newest_tick_ - played_ticks_;
  const auto real = static_cast<int64_t>(real_ticks);
  const auto next_signed = static_cast<int64_t>(next);
  if (pace_ == Pace::kStalled) {
    if (backlog == 0) return IdleStep{};
    if (real_ticks - stalled_at_ <= kGrowForStallTicks) {
      jitter_ticks_ = std::min(jitter_ticks_ + 1, kMaxJitterTicks);
      largest_jitter_ticks_ = std::max(largest_jitter_ticks_, jitter_ticks_);
    }
    pace_ = Pace::kFilling;
  }
  if (pace_ == Pace::kPaced && backlog > jitter_ticks_ + 1) pace_ = Pace::kCatchingUp;
  if (pace_ == Pace::kFilling) {
    if (backlog < jitter_ticks_) return IdleStep{};
    pace_ = Pace::kCatchingUp;
  }
  if (pace_ == Pace::kCatchingUp) {
    // At the start, after a stall, or too far behind: at once while the
    // buffer is full, as it is at each tick once paced; the next tick a
    // real tick after the last.
    if (backlog >= jitter_ticks_) {
      offset_ticks_ = real - next_signed;
      spare_ticks_ = 0;
      return PlayNext();
    }
    pace_ = Pace::kPaced;
  }
  if (real < next_signed + offset_ticks_) return IdleStep{};
  if (backlog == 0) {
    // Due, and not in: the run waits for it, then fills the buffer again.
    pace_ = Pace::kStalled;
    stalled_at_ = real_ticks;
    spare_ticks_ = 0;
    return IdleStep{};
  }
  // A tick played late (the program was busy) tells nothing of the buffer.
  if (real == next_signed + offset_ticks_) NotePacedTick(backlog >= 2);
  return PlayNext();
}

// A run of ticks each played with its next bundle in already: the buffer
// is a tick bigger than it needed to be, and the next tick is due at once.
void LiveFeed::NotePacedTick(bool next_in) {
  spare_ticks_ = next_in ? spare_ticks_ + 1 : 0;
  if (spare_ticks_ < kShrinkAfterTicks || jitter_ticks_ <= kFirstJitterTicks) return;
  --jitter_ticks_;
  --offset_ticks_;
  spare_ticks_ = 0;
}

IdleStep LiveFeed::PlayNext() {
  const uint64_t next = played_ticks_ + 1;
  played_ticks_ = next;
  keys_of_tick_ = 0;
  if (!bundles_.empty() && bundles_.front().tick == next) {
    const std::string& keys = bundles_.front().keys;
    for (size_t at = 0; at < keys.size(); at += 1 + static_cast<uint8_t>(keys[at])) {
      keys_due_.push_back(keys.substr(at + 1, static_cast<uint8_t>(keys[at])));
    }
    keys_of_tick_ = keys_due_.size();
    bundles_.pop_front();
  }
  after_tick_done_ = false;
  return IdleStep{IdleStep::kNextTick, 1, {}};
}

int LiveFeed::End(int exit_code) {
  // Every player is told how far behind the relay the game was shown.
  WriteAll(STDERR_FILENO, "gurdo: the jitter buffer was " + std::to_string(jitter_ticks_) + " ticks at the end, " +
                              std::to_string(largest_jitter_ticks_) + " at most\n");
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
