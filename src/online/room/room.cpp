// The room's seats (kept for their players, taken back by token), its
// filter of keys, the bundles its keys are placed in and its log, its limits
// and the comparison of the devices' screen hashes with the host's.
#include "online/room/room.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "online/protocol/room_address.h"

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

// Compares two tokens in a time that does not tell how much of them agree.
bool SameToken(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return false;
  unsigned char differ = 0;
  for (size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  return differ == 0;
}

}  // namespace

Room::Room(uint32_t start_count, RoomOutput& output, StepRecorder* log, RoomLimits limits)
    : start_count_(start_count), output_(output), log_(log), limits_(limits) {}

// A room that ends before its host named the settings logs without them.
Room::~Room() {
  BeginLog();
  LogUpTo(tick_);
}

void Room::BeginLog() {
  if (log_ == nullptr || log_begun_) return;
  log_begun_ = true;
  if (settings_.named) log_->SetStartSettings(settings_.bytes);
  log_->Begin(start_count_);
}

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
  for (int seat = 0; seat < kRoomSeats; ++seat) {
    if (!seats_[seat].token.empty()) holders[seat] = seats_[seat].holder;
  }
  return holders;
}

std::vector<bool> Room::Away() const {
  std::vector<bool> away(kRoomSeats);
  for (int seat = 0; seat < kRoomSeats; ++seat) away[seat] = !seats_[seat].token.empty() && seats_[seat].connection == 0;
  return away;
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
  now_ns_ = now_ns;
  const int seat = FreeSeat();
  if (!host_joined_) busy_ns_ = now_ns;
  host_joined_ = true;
  connections_.emplace(connection,
                       Connection{seat, holder,
                                  RateLimit(limits_.messages_per_second, limits_.burst_messages,
                                            limits_.flood_messages, now_ns),
                                  now_ns});
  if (seat > 0) seats_[seat - 1] = Seat{RandomSeatToken(), holder, connection};
  // The others wait for the room's settings (the host's next message).
  if (seat != 1 && !settings_.named) return seat;
  Welcome(connection, seat);
  if (seat > 0) SendHolders();
  return seat;
}

// A seat without a token (the kernel gave no random bytes) cannot be taken
// back, and is free again when its device leaves.
void Room::Welcome(int connection, int seat) {
  const std::string token = seat > 0 ? seats_[seat - 1].token : std::string();
  connections_.at(connection).welcomed = true;
  output_.Send(connection, FormatRelayMessage(RelayMessage::Welcome(seat, start_count_, token, settings_)));
  // The log so far: the bundles with keys, then the tick the clock is at.
  for (const Bundle& bundle : history_) {
    output_.Send(connection, FormatRelayMessage(RelayMessage::Tick(bundle.tick, bundle.keys)));
  }
  if (tick_ > 0 && (history_.empty() || history_.back().tick != tick_)) {
    output_.Send(connection, FormatRelayMessage(RelayMessage::Tick(tick_)));
  }
}

void Room::Leave(int connection) {
  const auto found = connections_.find(connection);
  if (found == connections_.end()) return;
  const int seat = found->second.seat;
  const bool welcomed = found->second.welcomed;
  connections_.erase(found);
  if (seat == 1) {
    Stop("the host left");
  } else if (seat > 0) {
    Seat& kept = seats_[seat - 1];
    kept.connection = 0;
    kept.away_since_ns = now_ns_;
    // A seat whose token was never sent cannot be taken back.
    if (kept.token.empty() || !welcomed) kept = Seat{};
    if (!stopped_) SendHolders();
  }
}

// The seat of `token` goes to this connection, from the one that had it if
// it still has; the connection's own seat, if another, is free again. It is
// welcomed again either way, with the log from its start.
void Room::TakeBack(int connection, Connection& sender, const std::string& token) {
  int seat = 0;
  for (int s = 1; s <= kRoomSeats; ++s) {
    if (SameToken(seats_[s - 1].token, token)) seat = s;
  }
  if (seat > 0 && seat != sender.seat) {
    const int before = seats_[seat - 1].connection;
    if (sender.seat > 0) seats_[sender.seat - 1] = Seat{};
    sender.seat = seat;
    Seat& taken = seats_[seat - 1];
    taken.connection = connection;
    taken.holder = sender.holder;
    if (before != 0 && connections_.count(before) != 0) {
      connections_.at(before).seat = 0;
      CloseConnection(before, "its seat was taken back on another connection");
    }
  }
  Welcome(connection, sender.seat);
  if (sender.seat > 0) SendHolders();
}

// A connection closed for what it sent gives up its seat; one gone idle
// (a device that slept, say) has it kept, as one that dropped.
void Room::CloseConnection(int connection, const std::string& why, bool keep_seat) {
  const auto found = connections_.find(connection);
  const bool free_seat = !keep_seat && found != connections_.end() && found->second.seat > 1;
  if (free_seat) {
    seats_[found->second.seat - 1] = Seat{};
    found->second.seat = 0;
  }
  Leave(connection);
  if (free_seat && !stopped_) SendHolders();
  output_.Close(connection, why);
}

void Room::Broadcast(const std::string& message) {
  for (const auto& [id, connection] : connections_) {
    if (connection.welcomed) output_.Send(id, message);
  }
}

// A device that waits for keys alone is woken by keys and every five seconds;
// keys may wake its program, so every device is sent every tick after them.
void Room::SendBundle(const RelayMessage& bundle) {
  const bool keyed = !bundle.keys.empty();
  if (keyed) last_keyed_tick_ = bundle.tick;
  const std::string text = FormatRelayMessage(bundle);
  for (auto& [id, connection] : connections_) {
    if (keyed) connection.keyed_pace = false;
    if (!connection.welcomed) continue;
    if (connection.keyed_pace && bundle.tick % kQuietTickEvery != 0) continue;
    output_.Send(id, text);
  }
}

void Room::SendHolders() {
  Broadcast(FormatRelayMessage(RelayMessage::Holders(Holders(), Away())));
}

void Room::Stop(const std::string& reason) {
  if (stopped_) return;
  stopped_ = true;
  BeginLog();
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

// The named tick if its bundle has not been sent and it is not too far
// ahead (a stranger's keys are not held for far-off ticks), else the next;
// past a connection's share of a bundle, or a full bundle, the one after.
uint64_t Room::PlaceKey(int connection, const std::string& key, uint64_t named_tick) {
  const uint64_t next = tick_ + 1;
  const bool named = named_tick > tick_ && named_tick - tick_ <= kMostLeadTicks;
  // A seat given to a new connection in the same tick adds no room for keys.
  const size_t bundle_keys = static_cast<size_t>(kRoomSeats * limits_.keys_per_tick);
  const auto keys_of = [connection](const std::vector<ComingKey>& keys) {
    return static_cast<size_t>(std::count_if(keys.begin(), keys.end(),
                                             [connection](const ComingKey& k) { return k.connection == connection; }));
  };
  size_t waiting = 0;  // the connection's keys beyond the next bundle
  for (auto later = coming_.upper_bound(next); later != coming_.end(); ++later) waiting += keys_of(later->second);
  for (uint64_t tick = named ? named_tick : next;; ++tick) {
    if (tick > next && waiting >= limits_.waiting_keys) return 0;
    const auto found = coming_.find(tick);
    const bool room_left = found == coming_.end()
                               ? limits_.keys_per_tick > 0
                               : found->second.size() < bundle_keys &&
                                     keys_of(found->second) < static_cast<size_t>(limits_.keys_per_tick);
    if (room_left) {
      coming_[tick].push_back({connection, key});
      return tick;
    }
    if (found == coming_.end()) return 0;  // limits that let no key into a bundle
  }
}

void Room::Receive(int connection, const std::string& text, uint64_t now_ns) {
  const auto found = connections_.find(connection);
  if (found == connections_.end() || stopped_) return;
  Connection& sender = found->second;
  now_ns_ = now_ns;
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
  if (!sender.welcomed) return;  // it has not been told the room yet
  switch (message.kind) {
    case DeviceMessage::kKey: {
      const uint64_t tick = KeepsKey(sender.seat, message.key) ? PlaceKey(connection, message.key, message.tick) : 0;
      output_.Send(connection, FormatRelayMessage(RelayMessage::Placed(tick)));
      return;
    }
    case DeviceMessage::kGame:
      if (sender.seat == 1) game_seats_ = message.seats;
      return;
    case DeviceMessage::kHash:
      TakeHash(connection, sender, message.tick, message.hash);
      return;
    case DeviceMessage::kEnd:
      if (sender.seat == 1) EndLog(message.tick, message.taken_keys);
      return;
    case DeviceMessage::kBack:
      TakeBack(connection, sender, message.token);
      return;
    case DeviceMessage::kSettings:
      if (sender.seat == 1 && !settings_.named) TakeSettings(message.settings);
      return;
    case DeviceMessage::kPing:
      output_.Send(connection, FormatRelayMessage(RelayMessage::Pong(message.tick, tick_)));
      return;
    case DeviceMessage::kPace:
      // A request made before the last keys went out is out of date.
      sender.keyed_pace = message.keyed && message.tick >= last_keyed_tick_;
      return;
  }
}

void Room::TakeSettings(const std::optional<std::string>& bytes) {
  settings_ = StartSettings{true, bytes};
  BeginLog();
  LogBehindClock();
  std::vector<int> waiting;
  for (const auto& [id, connection] : connections_) {
    if (!connection.welcomed) waiting.push_back(id);
  }
  for (const int id : waiting) Welcome(id, connections_.at(id).seat);
  if (!waiting.empty()) SendHolders();
}

void Room::LogBehindClock() {
  if (tick_ > limits_.log_behind_ticks) LogUpTo(tick_ - limits_.log_behind_ticks);
}

void Room::LogUpTo(uint64_t tick, size_t keys_of_last_tick) {
  if (log_ == nullptr || log_ended_ || !log_begun_) return;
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
  BeginLog();
  LogUpTo(tick, static_cast<size_t>(std::min<uint64_t>(taken_keys, SIZE_MAX)));
  log_ended_ = true;
}

// The host's hash of a tick is the room's; a seated device's is compared
// with it, at once or when it comes.
void Room::TakeHash(int connection, const Connection& sender, uint64_t tick, uint64_t hash) {
  if (tick == 0 || tick > tick_ || tick % kHashEveryTicks != 0 || tick + kHashesKeptTicks < tick_) return;
  if (sender.seat == 0 || sender.starting_again) return;
  if (sender.seat > 1) {
    const auto host = host_hashes_.find(tick);
    if (host == host_hashes_.end()) {
      waiting_hashes_[tick].emplace_back(connection, hash);
    } else if (host->second != hash) {
      Differs(connection, tick);
    }
    return;
  }
  if (!host_hashes_.emplace(tick, hash).second) return;
  const auto waiting = waiting_hashes_.find(tick);
  if (waiting == waiting_hashes_.end()) return;
  const std::vector<std::pair<int, uint64_t>> others = std::move(waiting->second);
  waiting_hashes_.erase(waiting);
  for (const auto& [other, other_hash] : others) {
    if (other_hash != hash) Differs(other, tick);
  }
}

// The first time, the device is told to start again and take its seat
// back, which replays the log from its start; the next time it is let go,
// its seat free, and the room goes on.
void Room::Differs(int connection, uint64_t tick) {
  const auto found = connections_.find(connection);
  if (found == connections_.end() || found->second.seat < 2 || found->second.starting_again) return;
  Connection& device = found->second;
  Seat& seat = seats_[device.seat - 1];
  if (!seat.started_again && !seat.token.empty()) {
    seat.started_again = true;
    device.starting_again = true;
    output_.Send(connection, FormatRelayMessage(RelayMessage::Again()));
    return;
  }
  const std::string why = "this device's game differs from the host's at tick " + std::to_string(tick);
  output_.Send(connection, FormatRelayMessage(RelayMessage::Stop(tick_, why)));
  CloseConnection(connection, why);
}

// Seats kept too long for a player who has not come back are free again.
void Room::KeepSeatsFor(uint64_t now_ns) {
  bool freed = false;
  for (Seat& seat : seats_) {
    if (seat.token.empty() || seat.connection != 0 || now_ns <= seat.away_since_ns + limits_.seat_kept_ns) continue;
    seat = Seat{};
    freed = true;
  }
  if (freed) SendHolders();
}

void Room::Tick(uint64_t now_ns) {
  if (stopped_) return;
  now_ns_ = now_ns;
  ++tick_;
  RelayMessage bundle = RelayMessage::Tick(tick_);
  if (!coming_.empty() && coming_.begin()->first == tick_) {
    for (ComingKey& placed : coming_.begin()->second) bundle.keys.push_back(std::move(placed.key));
    coming_.erase(coming_.begin());
  }
  if (!bundle.keys.empty()) {
    logged_keys_ += bundle.keys.size();
    history_.push_back({tick_, bundle.keys});
  }
  LogBehindClock();
  SendBundle(bundle);
  while (!host_hashes_.empty() && host_hashes_.begin()->first + kHashesKeptTicks < tick_) {
    host_hashes_.erase(host_hashes_.begin());
  }
  while (!waiting_hashes_.empty() && waiting_hashes_.begin()->first + kHashesKeptTicks < tick_) {
    waiting_hashes_.erase(waiting_hashes_.begin());
  }
  KeepSeatsFor(now_ns);

  std::vector<int> idle;
  for (const auto& [id, connection] : connections_) {
    if (now_ns > connection.last_message_ns + limits_.idle_ns) idle.push_back(id);
  }
  for (const int id : idle) CloseConnection(id, "idle too long", true);
  if (logged_keys_ > limits_.max_logged_keys) Stop("the room's log is full");

  const std::vector<std::string> holders = Holders();
  const bool others = std::any_of(holders.begin() + 1, holders.end(), [](const std::string& h) { return !h.empty(); });
  if (others || !game_seats_.empty()) busy_ns_ = now_ns;
  if (!connections_.empty() && now_ns > busy_ns_ + limits_.lone_host_ns) Stop("no player joined the host");
}
