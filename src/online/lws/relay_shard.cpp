// A shard's event loop: one lws context and vhost, the `gurdo` protocol
// for the rooms, a timerfd on every BIOS tick edge of the steady clock and
// an eventfd by which the door hands it connections.
#include "online/lws/relay_shard.h"

#include <libwebsockets.h>
#include <netinet/in.h>
#include <linux/tcp.h>  // the kernel's tcp_info, with its byte counts
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>

#include "online/lws/relay_server.h"
#include "online/lws/request_check.h"
#include "online/lws/site_files.h"
#include "online/protocol/room_address.h"
#include "pc/clock/bios_clock.h"
#include "pc/recording/script_recorder.h"

namespace {

// A logged room's log trails its clock by five seconds: time for the host's
// word on where its program ended to come back.
constexpr uint64_t kLogBehindTicks = 91;

// A room connection may leave unread, besides its history and the ticks of
// its queue's seconds, so many messages more (holders, the stop).
constexpr size_t kQueuedBesidesTicks = 64;

size_t QueuedMessagesAllowed(int queue_seconds) {
  return static_cast<size_t>(queue_seconds * 1000.0 / kTickMs) + kQueuedBesidesTicks;
}

// lws polls every connection of the shard at each turn: turns woken by a
// device's message alone come at most this often, so that one poll reads
// the messages of many. A tick and the writing of its bundles are never
// held back: the turns are free for a while after each tick and while
// the last turn wrote, and a rest ends at the next tick edge.
constexpr uint64_t kRestBetweenTurnsNs = 2000000;
constexpr uint64_t kFreeAfterTickNs = 4000000;

// What every device of a room is told when the relay stops.
constexpr char kGoingAway[] = "the relay is going away";

RelayShard* ShardOf(lws* wsi) { return static_cast<RelayShard*>(lws_context_user(lws_get_context(wsi))); }

int Callback(lws* wsi, lws_callback_reasons reason, void* /*user*/, void* in, size_t length) {
  RelayShard* shard = ShardOf(wsi);
  if (shard == nullptr) return lws_callback_http_dummy(wsi, reason, nullptr, in, length);
  return shard->OnEvent(wsi, reason, in, length);
}

// The tick's timerfd, adopted as a raw file: a WebSocket asking for this
// protocol by name is refused.
int TickCallback(lws* wsi, lws_callback_reasons reason, void* /*user*/, void* in, size_t length) {
  RelayShard* shard = ShardOf(wsi);
  if (reason == LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION) return 1;
  if (shard == nullptr) return lws_callback_http_dummy(wsi, reason, nullptr, in, length);
  return shard->OnTickEvent(reason);
}

// The eventfd of connections handed over, adopted as a raw file too.
int HandCallback(lws* wsi, lws_callback_reasons reason, void* /*user*/, void* in, size_t length) {
  RelayShard* shard = ShardOf(wsi);
  if (reason == LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION) return 1;
  if (shard == nullptr) return lws_callback_http_dummy(wsi, reason, nullptr, in, length);
  return shard->OnHandEvent(reason);
}

constexpr char kTickProtocol[] = "gurdo-tick";
constexpr char kHandProtocol[] = "gurdo-hand";

const lws_protocols kProtocols[] = {
    {"gurdo", Callback, 0, kMaxMessageBytes, 0, nullptr, 0},
    {kTickProtocol, TickCallback, 0, 0, 0, nullptr, 0},
    {kHandProtocol, HandCallback, 0, 0, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

HeaderValue Header(lws* wsi, lws_token_indexes token) {
  HeaderValue value;
  const int size = lws_hdr_total_length(wsi, token);
  if (size <= 0) return value;
  value.present = true;
  if (static_cast<size_t>(size) > kMaxHeaderBytes) {
    value.cut = true;
    return value;
  }
  value.text.assign(static_cast<size_t>(size) + 1, '\0');
  if (lws_hdr_copy(wsi, value.text.data(), size + 1, token) < 0) {
    value.cut = true;
    value.text.clear();
    return value;
  }
  value.text.resize(static_cast<size_t>(size));
  return value;
}

// The bytes a socket has been sent so far, from the kernel's count.
uint64_t BytesReceived(lws* wsi) {
  tcp_info info{};
  socklen_t size = sizeof info;
  if (getsockopt(lws_get_socket_fd(wsi), IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return 0;
  return info.tcpi_bytes_received;
}

// What a room connection may send besides its messages: the handshake
// (and TLS's) at first, then a trickle; each fragment of a message is
// allowed its frame's header and a TLS record's.
constexpr int64_t kControlBurstBytes = 16384;
constexpr uint64_t kFrameAllowanceBytes = 64;

// The descriptor numbers lws must be able to look up: every one the
// process may open (lws keeps a table by number).
unsigned DescriptorNumbers() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return 65536;
  return static_cast<unsigned>(std::min<rlim_t>(files.rlim_cur, 1u << 20));
}

int IdOf(lws* wsi) { return static_cast<int>(reinterpret_cast<intptr_t>(lws_get_opaque_user_data(wsi))); }

// A bundle goes out at its tick, not held back until the one before is
// acknowledged: on a link whose round trip is longer than a tick, waiting
// would send the bundles several together, a round trip late.
void SendAtOnce(lws* wsi) {
  const int on = 1;
  setsockopt(lws_get_socket_fd(wsi), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace

int ShardOfCode(const std::string& code, int shards) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (const char c : code) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  return shards <= 1 ? 0 : static_cast<int>(hash % static_cast<uint32_t>(shards));
}

void RelayShared::Refused(const std::string& address, const std::string& why, uint64_t now_ns) {
  refusals.Count(why);
  log.Event("refused " + address + ": " + why, now_ns);
}

// Every connection the shard took, until lws lets it go.
struct RelayShard::Link {
  lws* wsi;
  std::string address;
  uint64_t opened_ns;
  bool in_room_protocol = false;  // admitted as a room's WebSocket
  bool timed_out = false;
};

struct RelayShard::Peer {
  lws* wsi;
  std::string address;
  std::string code;
  uint64_t message_bytes = 0;     // what its messages took on the wire, as allowed
  uint64_t bytes_checked = 0;     // the kernel's count at the last check
  int64_t control_tokens = kControlBurstBytes;
  bool joined = false;   // counted by the join limiter
  bool joining = false;  // its welcome and history being queued
  size_t history_left = 0;  // of its queued messages, those of its history
  bool in_room = false;
  bool closing = false;
  std::string close_why;
  std::string incoming;  // fragments of the message being read
  bool oversized = false;
  std::deque<std::string> outgoing;
};

struct RelayShard::RoomPlace {
  std::unique_ptr<ScriptRecorder> log;
  std::unique_ptr<Room> room;
  bool on_demand = false;
  std::string host_address;  // of the connection to /new that made it
};

class RelayShard::Output : public RoomOutput {
 public:
  explicit Output(RelayShard& shard) : shard_(shard) {}
  void Send(int connection, const std::string& message) override {
    const auto found = shard_.peers_.find(connection);
    if (found == shard_.peers_.end() || found->second->closing) return;
    Peer& peer = *found->second;
    if (!peer.joining && peer.outgoing.size() >= peer.history_left + QueuedMessagesAllowed(shard_.options_.queue_seconds)) {
      // Cut off at once, what it left unread dropped; one that reads
      // nothing (so that the close cannot be sent) is let go within a
      // second. The room lets it go when it has closed.
      shard_.shared_.log.Event("closed " + peer.address + ": too slow to read", SteadyNs());
      peer.outgoing.clear();
      peer.history_left = 0;
      peer.closing = true;
      peer.close_why = "too slow to read";
      lws_set_timeout(peer.wsi, PENDING_TIMEOUT_USER_OK, 1);
      lws_callback_on_writable(peer.wsi);
      return;
    }
    peer.outgoing.push_back(message);
    lws_callback_on_writable(peer.wsi);
  }
  void Close(int connection, const std::string& why) override {
    const auto found = shard_.peers_.find(connection);
    if (found == shard_.peers_.end()) return;
    found->second->closing = true;
    found->second->in_room = false;
    found->second->close_why = why;
    lws_callback_on_writable(found->second->wsi);
  }

 private:
  RelayShard& shard_;
};

RelayShard::RelayShard(const RelayOptions& options, int index, int shards, RelayShared& shared)
    : options_(options), index_(index), shards_(shards), shared_(shared), output_(std::make_unique<Output>(*this)) {}

RelayShard::~RelayShard() {
  if (context_ != nullptr) lws_context_destroy(context_);
  // Connections handed but never taken.
  for (const Handed& handed : handed_) {
    close(handed.fd);
    shared_.limits.Closed(handed.address);
  }
}

RelayShard::RoomPlace* RelayShard::MakeRoom(const std::string& code) {
  auto place = std::make_unique<RoomPlace>();
  bool no_log_yet = false;
  if (!options_.log_path.empty() && shared_.log_taken.compare_exchange_strong(no_log_yet, true)) {
    place->log = std::make_unique<ScriptRecorder>();
    std::string error;
    if (!place->log->Open(options_.log_path, error)) place->log.reset();
  }
  const uint32_t start_count = BiosClock(LocalTimeOfDayNs()).CountAt(0);
  RoomLimits limits = options_.room;
  if (place->log) limits.log_behind_ticks = kLogBehindTicks;
  place->room = std::make_unique<Room>(start_count, *output_, place->log.get(), limits);
  RoomPlace* made = place.get();
  rooms_[code] = std::move(place);
  figures_.rooms.store(static_cast<int64_t>(rooms_.size()), std::memory_order_relaxed);
  return made;
}

void RelayShard::MakeNamedRoom(const std::string& code) { MakeRoom(code); }

// A random code of a room on this shard: codes are drawn until one falls
// here (a shard in so many).
std::string RelayShard::NewRoomCode() const {
  for (int attempt = 0; attempt < 64 * shards_; ++attempt) {
    std::string code = ::NewRoomCode(options_.name);
    if (code.empty()) return code;
    if (ShardOfCode(code, shards_) == index_ && rooms_.count(code) == 0) return code;
  }
  return "";
}

bool RelayShard::Start(int port, uint64_t start_ns, std::string& error) {
  port_ = port;
  start_ns_ = start_ns;
  error = "cannot start serving on port " + std::to_string(port_);
  lws_context_creation_info info;
  std::memset(&info, 0, sizeof info);
  // No listening socket of its own: the door hands it what it accepts.
  info.port = CONTEXT_PORT_NO_LISTEN_SERVER;
  info.protocols = kProtocols;
  // HTTP/1.1 only, over TLS too: the site is served as HTTP/1.1.
  info.alpn = "http/1.1";
  info.fd_limit_per_thread = DescriptorNumbers();
  info.user = this;
  info.options = LWS_SERVER_OPTION_VALIDATE_UTF8 | LWS_SERVER_OPTION_DISABLE_IPV6;
  if (!options_.certificate_path.empty()) {
    info.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
    info.ssl_cert_filepath = options_.certificate_path.c_str();
    info.ssl_private_key_filepath = options_.key_path.c_str();
  }
  info.timeout_secs = 10;  // the handshake
  context_ = lws_create_context(&info);
  vhost_ = context_ != nullptr ? lws_get_vhost_by_name(context_, "default") : nullptr;
  if (vhost_ == nullptr) return false;
  hand_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (hand_fd_ < 0) return false;
  if (!AdoptFile(hand_fd_, kHandProtocol)) {
    hand_fd_ = -1;
    return false;
  }
  if (!StartTickTimer()) {
    error = "cannot start the rooms' clock";
    return false;
  }
  return true;
}

// A descriptor of the shard's own (the tick's timer, the door's eventfd)
// polled by lws beside the connections; lws closes it, also when it
// cannot adopt it.
bool RelayShard::AdoptFile(int fd, const char* protocol) {
  lws_sock_file_fd_type descriptor;
  descriptor.filefd = fd;
  return lws_adopt_descriptor_vhost(vhost_, LWS_ADOPT_RAW_FILE_DESC, descriptor, protocol, nullptr) != nullptr;
}

void RelayShard::Hand(int fd, const std::string& address, uint64_t opened_ns) {
  {
    const std::lock_guard<std::mutex> lock(handed_mutex_);
    handed_.push_back({fd, address, opened_ns});
  }
  const uint64_t one = 1;
  if (write(hand_fd_, &one, sizeof one) < 0) {
    // The counter is full only if the shard stopped reading: it will not
    // take it, and its destructor closes it.
  }
}

void RelayShard::GoAway() {
  going_away_.store(true);
  const uint64_t one = 1;
  if (hand_fd_ >= 0 && write(hand_fd_, &one, sizeof one) < 0) {
  }
}

void RelayShard::Stop() {
  stopping_.store(true);
  if (context_ != nullptr) lws_cancel_service(context_);
}

int RelayShard::OnHandEvent(int reason) {
  if (reason == LWS_CALLBACK_RAW_RX_FILE) {
    uint64_t count = 0;
    if (read(hand_fd_, &count, sizeof count) < 0 && errno != EAGAIN) return -1;
    TakeHanded();
    if (going_away_.load() && !gone_away_) LeaveEveryRoom();
  } else if (reason == LWS_CALLBACK_RAW_CLOSE_FILE) {
    hand_fd_ = -1;  // closed by lws with the context
  }
  return 0;
}

// The connections handed over, each read by lws as HTTP (a WebSocket's
// handshake too) from its first byte: the door only looked.
void RelayShard::TakeHanded() {
  std::vector<Handed> taken;
  {
    const std::lock_guard<std::mutex> lock(handed_mutex_);
    taken.swap(handed_);
  }
  for (const Handed& handed : taken) {
    if (gone_away_) {
      close(handed.fd);
      shared_.limits.Closed(handed.address);
      continue;
    }
    lws_sock_file_fd_type descriptor;
    descriptor.sockfd = handed.fd;
    const int kind = LWS_ADOPT_SOCKET | LWS_ADOPT_HTTP | (options_.certificate_path.empty() ? 0 : LWS_ADOPT_ALLOW_SSL);
    lws* wsi = lws_adopt_descriptor_vhost(vhost_, static_cast<lws_adoption_type>(kind), descriptor, nullptr, nullptr);
    if (wsi == nullptr) {  // lws has closed it
      shared_.limits.Closed(handed.address);
      continue;
    }
    const int id = next_connection_++;
    lws_set_opaque_user_data(wsi, reinterpret_cast<void*>(static_cast<intptr_t>(id)));
    links_[id] = std::make_unique<Link>(Link{wsi, handed.address, handed.opened_ns});
  }
  figures_.connections.store(static_cast<int64_t>(links_.size()), std::memory_order_relaxed);
}

// Going away: every room stops with the reason, each device is sent it
// and its connection closed; connections outside the rooms are let go.
void RelayShard::LeaveEveryRoom() {
  gone_away_ = true;
  for (auto& [code, place] : rooms_) {
    place->room->Stop(kGoingAway);
    for (const int id : place->room->Connections()) CloseRoomConnection(id, kGoingAway);
  }
  for (auto& [id, link] : links_) {
    if (!link->in_room_protocol) lws_set_timeout(link->wsi, PENDING_TIMEOUT_USER_OK, LWS_TO_KILL_ASYNC);
  }
}

// The tick's timer is a timerfd that lws polls beside the sockets, rather
// than an lws timer: lws waits for its timers in whole milliseconds and
// polls without waiting through the last fraction before each one.
bool RelayShard::StartTickTimer() {
  tick_fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (tick_fd_ < 0) return false;
  if (!AdoptFile(tick_fd_, kTickProtocol)) {
    tick_fd_ = -1;
    return false;
  }
  ArmTickTimer();
  return true;
}

// Set to the next tick edge, on the steady clock (CLOCK_MONOTONIC).
void RelayShard::ArmTickTimer() {
  const uint64_t next_ns = start_ns_ + TickEdgeNs(ticks_ + 1);
  itimerspec when{};
  when.it_value.tv_sec = static_cast<time_t>(next_ns / kNsPerSecond);
  when.it_value.tv_nsec = static_cast<long>(next_ns % kNsPerSecond);
  timerfd_settime(tick_fd_, TFD_TIMER_ABSTIME, &when, nullptr);
}

int RelayShard::OnTickEvent(int reason) {
  if (reason == LWS_CALLBACK_RAW_RX_FILE) {
    uint64_t expirations = 0;
    if (read(tick_fd_, &expirations, sizeof expirations) < 0 && errno != EAGAIN) return -1;
    Tick();
  } else if (reason == LWS_CALLBACK_RAW_CLOSE_FILE) {
    tick_fd_ = -1;  // closed by lws with the context
  }
  return 0;
}

void RelayShard::Tick() {
  const uint64_t now = SteadyNs();
  // Every tick edge passed since the last call, each a tick of every room.
  while (start_ns_ + TickEdgeNs(ticks_ + 1) <= now) {
    ++ticks_;
    for (auto& [code, place] : rooms_) place->room->Tick(now);
  }
  tick_done_ns_ = SteadyNs();
  figures_.lateness.Add(tick_done_ns_ - (start_ns_ + TickEdgeNs(ticks_)));
  if (ticks_ % 18 == 0) SweepEverySecond(now);
  for (auto it = rooms_.begin(); it != rooms_.end();) {
    if (it->second->on_demand && it->second->room->Empty()) {
      shared_.limits.RoomGone(it->second->host_address);
      it = rooms_.erase(it);
    } else {
      ++it;
    }
  }
  CountFigures();
  ArmTickTimer();
}

void RelayShard::CountFigures() {
  int64_t in_rooms = 0;
  for (const auto& [id, peer] : peers_) in_rooms += peer->in_room ? 1 : 0;
  figures_.rooms.store(static_cast<int64_t>(rooms_.size()), std::memory_order_relaxed);
  figures_.connections.store(static_cast<int64_t>(links_.size()), std::memory_order_relaxed);
  figures_.room_connections.store(in_rooms, std::memory_order_relaxed);
}

// Once a second: a connection outside the rooms held too long, and one
// sending too much besides its messages, is closed; a stopped room's
// connections are closed, and a named room with none left starts again.
void RelayShard::SweepEverySecond(uint64_t now) {
  const uint64_t http_ns = static_cast<uint64_t>(options_.http_seconds) * kNsPerSecond;
  for (auto& [id, link] : links_) {
    if (link->in_room_protocol || link->timed_out || now < link->opened_ns + http_ns) continue;
    link->timed_out = true;
    shared_.log.Event("closed " + link->address + ": held a connection outside the rooms too long", now);
    lws_set_timeout(link->wsi, PENDING_TIMEOUT_USER_OK, LWS_TO_KILL_ASYNC);
  }
  CheckControlBytes(now);
  for (auto& [code, place] : rooms_) {
    Room& room = *place->room;
    if (!room.Stopped()) continue;
    for (const int id : room.Connections()) CloseRoomConnection(id, "the game has stopped");
    StartAgainIfDone(*place);
  }
}

// A named room stopped and left by every device is a new room, without a
// log (the log is of the first game); not while the relay goes away.
void RelayShard::StartAgainIfDone(RoomPlace& place) {
  if (gone_away_ || place.on_demand || !place.room->Stopped() || !place.room->Empty()) return;
  const uint32_t start_count = BiosClock(LocalTimeOfDayNs()).CountAt(0);
  place.room = std::make_unique<Room>(start_count, *output_, nullptr, options_.room);
  place.log.reset();
}

// A room connection's bytes on the wire beyond what its messages took are
// control frames (pings, pongs) or other bytes of no message: a trickle is
// allowed, a flood is cut off.
void RelayShard::CheckControlBytes(uint64_t now) {
  std::vector<int> flooding;
  for (auto& [id, peer] : peers_) {
    if (!peer->in_room) continue;
    const uint64_t received = BytesReceived(peer->wsi);
    const uint64_t fresh = received > peer->bytes_checked ? received - peer->bytes_checked : 0;
    peer->bytes_checked = received;
    const uint64_t others = fresh > peer->message_bytes ? fresh - peer->message_bytes : 0;
    peer->message_bytes = 0;
    peer->control_tokens = std::min<int64_t>(kControlBurstBytes, peer->control_tokens + options_.control_bytes_per_second);
    peer->control_tokens -= static_cast<int64_t>(std::min<uint64_t>(others, kControlBurstBytes * 16));
    if (peer->control_tokens < 0) flooding.push_back(id);
  }
  for (const int id : flooding) {
    lws* wsi = peers_.at(id)->wsi;
    shared_.log.Event("closed " + peers_.at(id)->address + ": too many control frames", now);
    CloseRoomConnection(id, "too many control frames");
    // Nothing more of it is read; one that reads nothing either (so that
    // the close cannot be sent) is let go within a second.
    lws_rx_flow_control(wsi, 0);
    lws_set_timeout(wsi, PENDING_TIMEOUT_USER_OK, 1);
  }
}

void RelayShard::CloseRoomConnection(int id, const std::string& why) {
  const auto found = peers_.find(id);
  if (found == peers_.end()) return;
  const auto room = rooms_.find(found->second->code);
  if (found->second->in_room && room != rooms_.end()) room->second->room->Leave(id);
  output_->Close(id, why);
}

void RelayShard::Run() {
  uint64_t last_turn_ns = 0;
  while (!stopping_.load() && !(gone_away_ && links_.empty())) {
    const uint64_t now = SteadyNs();
    if (!wrote_ && now >= tick_done_ns_ + kFreeAfterTickNs && now < last_turn_ns + kRestBetweenTurnsNs) {
      const uint64_t until = std::min(last_turn_ns + kRestBetweenTurnsNs, start_ns_ + TickEdgeNs(ticks_ + 1));
      const timespec when{static_cast<time_t>(until / kNsPerSecond), static_cast<long>(until % kNsPerSecond)};
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr);
    }
    last_turn_ns = SteadyNs();
    wrote_ = false;
    if (lws_service(context_, 0) < 0) break;
  }
  finished_.store(true);
}

bool RelayShard::Admit(lws* wsi) {
  const int id = IdOf(wsi);
  const auto link = links_.find(id);
  if (link == links_.end()) return false;
  const std::string& address = link->second->address;
  const uint64_t now = SteadyNs();
  if (gone_away_) {
    shared_.Refused(address, kGoingAway, now);
    return false;
  }
  if (!OriginAllowed(Header(wsi, WSI_TOKEN_ORIGIN), options_.served_names, port_)) {
    shared_.Refused(address, "an Origin the relay does not serve", now);
    return false;
  }
  const HeaderValue path = Header(wsi, WSI_TOKEN_GET_URI);
  const RoomRequest request = RoomForPath(path.cut ? std::string() : path.text, options_.rooms_on_demand);
  if (request.kind == RoomRequest::kNone) {
    shared_.Refused(address, "no room at that path", now);
    return false;
  }
  const DoorLimits::JoinKind kind = request.kind == RoomRequest::kNewRoom ? DoorLimits::kNewRoom : DoorLimits::kCode;
  const std::string why = shared_.limits.TryJoin(address, kind, rooms_.count(request.code) != 0, now);
  if (!why.empty()) {
    shared_.Refused(address, why, now);
    return false;
  }
  auto peer = std::make_unique<Peer>();
  peer->wsi = wsi;
  peer->address = address;
  peer->code = request.kind == RoomRequest::kNewRoom ? "new" : request.code;
  peer->joined = true;
  peer->bytes_checked = BytesReceived(wsi);
  peers_[id] = std::move(peer);
  link->second->in_room_protocol = true;
  return true;
}

void RelayShard::Opened(lws* wsi) {
  const int id = IdOf(wsi);
  const auto found = peers_.find(id);
  if (found == peers_.end()) return;
  Peer& peer = *found->second;
  RoomPlace* place = nullptr;
  if (peer.code == "new") {
    std::string code = NewRoomCode();
    if (!code.empty() && !gone_away_ && shared_.limits.TakeNewRoom(peer.address, SteadyNs())) place = MakeRoom(code);
    if (place != nullptr) {
      place->on_demand = true;
      place->host_address = peer.address;
      peer.code = code;
      peer.outgoing.push_back("room " + code);
    }
  } else {
    const auto room = rooms_.find(peer.code);
    if (room != rooms_.end()) place = room->second.get();
  }
  // A late joiner's history is queued whole; past it the queue is bounded.
  peer.joining = true;
  const bool joined = place != nullptr && place->room->Join(id, peer.address, SteadyNs()) >= 0;
  peer.joining = false;
  peer.history_left = peer.outgoing.size();
  if (!joined) {
    output_->Close(id, "no place in the room");
    return;
  }
  peer.in_room = true;
  lws_callback_on_writable(wsi);
}

void RelayShard::Received(lws* wsi, const char* data, size_t length) {
  const int id = IdOf(wsi);
  const auto found = peers_.find(id);
  if (found == peers_.end() || !found->second->in_room) return;
  Peer& peer = *found->second;
  RoomPlace& place = *rooms_.at(peer.code);
  if (lws_frame_is_binary(wsi)) {
    place.room->LetGo(id, "binary message");
    return;
  }
  if (lws_is_first_fragment(wsi)) {
    peer.incoming.clear();
    peer.oversized = false;
  }
  peer.message_bytes += length + kFrameAllowanceBytes;
  if (peer.incoming.size() + length > kMaxMessageBytes) {
    peer.oversized = true;
  } else {
    peer.incoming.append(data, length);
  }
  if (!lws_is_final_fragment(wsi) || lws_remaining_packet_payload(wsi) > 0) return;
  // An oversized message reaches the room as one, which closes it.
  place.room->Receive(id, peer.oversized ? std::string(kMaxMessageBytes + 1, ' ') : peer.incoming, SteadyNs());
  peer.incoming.clear();
}

int RelayShard::Writable(lws* wsi) {
  const int id = IdOf(wsi);
  const auto found = peers_.find(id);
  if (found == peers_.end()) return -1;
  Peer& peer = *found->second;
  if (!peer.outgoing.empty()) {
    const std::string& message = peer.outgoing.front();
    std::vector<unsigned char> buffer(LWS_PRE + message.size());
    std::memcpy(buffer.data() + LWS_PRE, message.data(), message.size());
    if (lws_write(wsi, buffer.data() + LWS_PRE, message.size(), LWS_WRITE_TEXT) < static_cast<int>(message.size())) {
      return -1;
    }
    if (message.compare(0, 5, "tick ") == 0) figures_.bundles_sent.fetch_add(1, std::memory_order_relaxed);
    wrote_ = true;
    peer.outgoing.pop_front();
    if (peer.history_left > 0) --peer.history_left;
    if (!peer.outgoing.empty() || peer.closing) lws_callback_on_writable(wsi);
    return 0;
  }
  if (peer.closing) {
    lws_close_reason(wsi, LWS_CLOSE_STATUS_POLICY_VIOLATION,
                     reinterpret_cast<unsigned char*>(peer.close_why.data()), peer.close_why.size());
    return -1;
  }
  return 0;
}

void RelayShard::Closed(lws* wsi) {
  const int id = IdOf(wsi);
  const auto link = links_.find(id);
  if (link != links_.end()) {
    shared_.limits.Closed(link->second->address);
    links_.erase(link);
  }
  const auto found = peers_.find(id);
  if (found == peers_.end()) return;
  Peer& peer = *found->second;
  const auto room = rooms_.find(peer.code);
  if (peer.in_room && room != rooms_.end()) room->second->room->Leave(id);
  if (room != rooms_.end()) StartAgainIfDone(*room->second);
  if (peer.joined) shared_.limits.Left(peer.address);
  peers_.erase(found);
}

// A GET of one of the site's files by its exact name, or 404 for any other
// request: the site's folder is never listed, nor left.
int RelayShard::ServeSiteFile(lws* wsi) {
  const HeaderValue path = Header(wsi, WSI_TOKEN_GET_URI);
  const SiteFile* file = options_.site_dir.empty() || path.cut ? nullptr : SiteFileForPath(path.text);
  if (file == nullptr) {
    lws_return_http_status(wsi, HTTP_STATUS_NOT_FOUND, nullptr);
    return lws_http_transaction_completed(wsi) != 0 ? -1 : 0;
  }
  const std::string file_path = options_.site_dir + "/" + std::string(file->name);
  const std::string mime(file->mime_type);
  static const char kHeaders[] = "X-Content-Type-Options: nosniff\r\nCache-Control: no-cache\r\n";
  const int served = lws_serve_http_file(wsi, file_path.c_str(), mime.c_str(), kHeaders, sizeof kHeaders - 1);
  if (served < 0) return -1;
  if (served > 0) return lws_http_transaction_completed(wsi) != 0 ? -1 : 0;
  return 0;
}

int RelayShard::OnEvent(lws* wsi, int reason, void* in, size_t length) {
  switch (reason) {
    case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION: return Admit(wsi) ? 0 : 1;
    case LWS_CALLBACK_ESTABLISHED:
      SendAtOnce(wsi);
      Opened(wsi);
      return 0;
    case LWS_CALLBACK_RECEIVE: Received(wsi, static_cast<const char*>(in), length); return 0;
    case LWS_CALLBACK_SERVER_WRITEABLE: return Writable(wsi);
    case LWS_CALLBACK_CLOSED:
    case LWS_CALLBACK_WSI_DESTROY: Closed(wsi); return 0;
    case LWS_CALLBACK_HTTP: return ServeSiteFile(wsi);
    case LWS_CALLBACK_HTTP_FILE_COMPLETION: return lws_http_transaction_completed(wsi) != 0 ? -1 : 0;
    default: return lws_callback_http_dummy(wsi, static_cast<lws_callback_reasons>(reason), nullptr, in, length);
  }
}
