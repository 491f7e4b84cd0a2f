// The room's seats, its filter of keys, its bundles and log, its limits and
// the comparison of the devices' screen hashes.
#include "online/room/room.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

char OtherCase(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c;
}

bool HasKey(const std::string& keys, char key) {
  return keys.find(key) != std::string::npos || keys.find(OtherCase(key)) != std::string::npos;
}

// Hashes older than this many ticks are let go.
constexpr uint64_t kHashesKeptTicks = 256 * kHashEveryTicks;

}  // namespace

Room::Room(uint32_t start_count, RoomOutput& output, StepRecorder* log, RoomLimits limits)
    : start_count_(start_count), output_(output), log_(log), limits_(limits) {
  if (log_ != nullptr) log_->Begin(start_count_);
}

Room::~Room() { LogUpTo(tick_); }

int Room::SeatOf(int connection) const {
  const auto found = connections_.find(connection);
  return found == connections_.end() ? -1 : found->second.seat;
}

std::vector<int> Room::Connections() const {
  std::vector<int> ids;
  for (const auto& [id, connection] : connections_) ids.push_back(id);
  return ids;
}

std::vector<std::string> Room::Holders() const {
  std::vector<std::string> holders(kRoomSeats);
  for (const auto& [id, connection] : connections_) {
    if (connection.seat > 0) holders[connection.seat - 1] = connection.holder;
  }
  return holders;
}

// The host's seat while there is none; otherwise the lowest free seat,
// until a game starts.
int Room::FreeSeat() const {
  const std::vector<std::string> holders = Holders();
  if (!host_joined_) return 1;
  if (!game_seats_.empty()) return 0;
  for (int seat = 2; seat <= kRoomSeats; ++seat) {
    if (holders[seat - 1].empty()) return seat;
  }
  return 0;
}

int Room::Join(int connection, const std::string& holder, uint64_t now_ns) {
  if (stopped_ || static_cast<int>(connections_.size()) >= limits_.max_connections ||
      connections_.count(connection) != 0) {
    return -1;
  }
  const int seat = FreeSeat();
  if (!host_joined_) busy_ns_ = now_ns;
  host_joined_ = true;
  connections_.emplace(connection,
                       Connection{seat, holder,
                                  RateLimit(limits_.messages_per_second, limits_.burst_messages,
                                            limits_.flood_messages, now_ns),
                                  now_ns, 0, {}});
  output_.Send(connection, FormatRelayMessage(RelayMessage::Welcome(seat, start_count_)));
  // The log so far: the bundles with keys, then the tick the clock is at.
  for (const Bundle& bundle : history_) {
    output_.Send(connection, FormatRelayMessage(RelayMessage::Tick(bundle.tick, bundle.keys)));
  }
  if (tick_ > 0 && (history_.empty() || history_.back().tick != tick_)) {
    output_.Send(connection, FormatRelayMessage(RelayMessage::Tick(tick_)));
  }
  if (seat > 0) SendHolders();
  return seat;
}

void Room::Leave(int connection) {
  const auto found = connections_.find(connection);
  if (found == connections_.end()) return;
  const int seat = found->second.seat;
  connections_.erase(found);
  if (seat == 1) {
    Stop("the host left");
  } else if (seat > 0 && !stopped_) {
    SendHolders();
  }
}

void Room::CloseConnection(int connection, const std::string& why) {
  Leave(connection);
  output_.Close(connection, why);
}

void Room::Broadcast(const std::string& message) {
  for (const auto& [id, connection] : connections_) output_.Send(id, message);
}

void Room::SendHolders() {
  Broadcast(FormatRelayMessage(RelayMessage::Holders(Holders())));
}

void Room::Stop(const std::string& reason) {
  if (stopped_) return;
  stopped_ = true;
  LogUpTo(tick_);
  log_ended_ = true;
  Broadcast(FormatRelayMessage(RelayMessage::Stop(tick_, reason)));
}

bool Room::KeepsKey(int seat, const std::string& key) const {
  if (seat == 1) return true;
  if (seat < 1 || seat > static_cast<int>(game_seats_.size()) || key.size() != 1) return false;
  const SeatKeys& keys = game_seats_[seat - 1];
  return HasKey(keys.aim, key[0]) || HasKey(keys.fire, key[0]);
}

void Room::Receive(int connection, const std::string& text, uint64_t now_ns) {
  const auto found = connections_.find(connection);
  if (found == connections_.end() || stopped_) return;
  Connection& sender = found->second;
  if (text.size() > kMaxMessageBytes) {
    CloseConnection(connection, "message too long");
    return;
  }
  switch (sender.rate.Take(now_ns)) {
    case RateLimit::kAccept: break;
    case RateLimit::kDrop: return;
    case RateLimit::kCutOff: CloseConnection(connection, "too many messages"); return;
  }
  sender.last_message_ns = now_ns;
  DeviceMessage message;
  std::string error;
  if (!ParseDeviceMessage(text, message, error)) {
    CloseConnection(connection, error);
    return;
  }
  TakeMessage(connection, sender, message);
}

void Room::TakeMessage(int connection, Connection& sender, const DeviceMessage& message) {
  switch (message.kind) {
    case DeviceMessage::kKey:
      if (!KeepsKey(sender.seat, message.key)) return;
      // A seat given to a new connection in the same tick adds no room for keys.
      if (sender.keys_this_tick < limits_.keys_per_tick &&
          pending_keys_.size() < static_cast<size_t>(kRoomSeats * limits_.keys_per_tick)) {
        ++sender.keys_this_tick;
        pending_keys_.push_back(message.key);
      } else if (sender.waiting.size() < limits_.waiting_keys) {
        sender.waiting.push_back(message.key);
      }
      return;
    case DeviceMessage::kGame:
      if (sender.seat == 1) game_seats_ = message.seats;
      return;
    case DeviceMessage::kHash:
      TakeHash(connection, message.tick, message.hash);
      return;
    case DeviceMessage::kEnd:
      if (sender.seat == 1) EndLog(message.tick, message.taken_keys);
      return;
  }
}

void Room::LogUpTo(uint64_t tick, size_t keys_of_last_tick) {
  if (log_ == nullptr || log_ended_) return;
  while (log_tick_ < tick) {
    ++log_tick_;
    log_->NextTick();
    if (log_bundles_ < history_.size() && history_[log_bundles_].tick == log_tick_) {
      const std::vector<std::string>& keys = history_[log_bundles_++].keys;
      const size_t count = log_tick_ == tick ? std::min(keys.size(), keys_of_last_tick) : keys.size();
      for (size_t i = 0; i < count; ++i) log_->Keys(keys[i]);
    }
  }
}

// The host's program ended: the log ends with it, as every device's does,
// unless it has gone past that tick already.
void Room::EndLog(uint64_t tick, uint64_t taken_keys) {
  if (tick > tick_) return;
  LogUpTo(tick, static_cast<size_t>(std::min<uint64_t>(taken_keys, SIZE_MAX)));
  log_ended_ = true;
}

void Room::TakeHash(int /*connection*/, uint64_t tick, uint64_t hash) {
  if (tick == 0 || tick > tick_ || tick % kHashEveryTicks != 0 || tick + kHashesKeptTicks < tick_) return;
  const auto [entry, first] = hashes_.emplace(tick, hash);
  if (!first && entry->second != hash) {
    Stop("the devices' games differ at tick " + std::to_string(tick));
  }
}

void Room::Tick(uint64_t now_ns) {
  if (stopped_) return;
  ++tick_;
  RelayMessage bundle = RelayMessage::Tick(tick_, std::move(pending_keys_));
  pending_keys_.clear();
  if (!bundle.keys.empty()) {
    logged_keys_ += bundle.keys.size();
    history_.push_back({tick_, bundle.keys});
  }
  if (tick_ > limits_.log_behind_ticks) LogUpTo(tick_ - limits_.log_behind_ticks);
  Broadcast(FormatRelayMessage(bundle));
  // Keys that came too fast go into the next bundles, a few a tick.
  for (auto& [id, connection] : connections_) {
    connection.keys_this_tick = 0;
    while (!connection.waiting.empty() && connection.keys_this_tick < limits_.keys_per_tick) {
      pending_keys_.push_back(connection.waiting.front());
      connection.waiting.erase(connection.waiting.begin());
      ++connection.keys_this_tick;
    }
  }
  while (!hashes_.empty() && hashes_.begin()->first + kHashesKeptTicks < tick_) hashes_.erase(hashes_.begin());

  std::vector<int> idle;
  for (const auto& [id, connection] : connections_) {
    if (now_ns > connection.last_message_ns + limits_.idle_ns) idle.push_back(id);
  }
  for (const int id : idle) CloseConnection(id, "idle too long");
  if (logged_keys_ > limits_.max_logged_keys) Stop("the room's log is full");

  const std::vector<std::string> holders = Holders();
  const bool others = std::any_of(holders.begin() + 1, holders.end(), [](const std::string& h) { return !h.empty(); });
  if (others || !game_seats_.empty()) busy_ns_ = now_ns;
  if (!connections_.empty() && now_ns > busy_ns_ + limits_.lone_host_ns) Stop("no player joined the host");
}
