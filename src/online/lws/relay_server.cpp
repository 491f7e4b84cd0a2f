// The relay's event loop: one lws context and vhost, the `gurdo` protocol
// for the rooms, a timerfd on every BIOS tick edge of the steady clock.
#include "online/lws/relay_server.h"

#include <libwebsockets.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <linux/tcp.h>  // the kernel's tcp_info, with its byte counts
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>

#include "online/lws/relay_door.h"
#include "online/lws/request_check.h"
#include "online/lws/site_files.h"
#include "online/protocol/room_address.h"
#include "pc/clock/bios_clock.h"
#include "pc/recording/script_recorder.h"

namespace {

// A logged room's log trails its clock by five seconds: time for the host's
// word on where its program ended to come back.
constexpr uint64_t kLogBehindTicks = 91;

// Connections accepted in one turn of the loop at most, so that a burst
// of them cannot hold up the rooms' tick.
constexpr int kAcceptsPerTurn = 16;
// Out of descriptors, the listening socket rests this long.
constexpr uint64_t kListenRestNs = kNsPerSecond;

// What a connection's peer may queue unread before it is cut off.
constexpr size_t kMaxQueuedMessages = 200000;

int Callback(lws* wsi, lws_callback_reasons reason, void* /*user*/, void* in, size_t length) {
  auto* server = static_cast<RelayServer*>(lws_context_user(lws_get_context(wsi)));
  if (server == nullptr) return lws_callback_http_dummy(wsi, reason, nullptr, in, length);
  return server->OnEvent(wsi, reason, in, length);
}

// The tick's timerfd, adopted as a raw file: a WebSocket asking for this
// protocol by name is refused.
// A bundle goes out at its tick, not held back until the one before is
// acknowledged: on a link whose round trip is longer than a tick, waiting
// would send the bundles several together, a round trip late.
void SendAtOnce(lws* wsi) {
  const int on = 1;
  setsockopt(lws_get_socket_fd(wsi), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

int TickCallback(lws* wsi, lws_callback_reasons reason, void* /*user*/, void* in, size_t length) {
  auto* server = static_cast<RelayServer*>(lws_context_user(lws_get_context(wsi)));
  if (reason == LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION) return 1;
  if (server == nullptr) return lws_callback_http_dummy(wsi, reason, nullptr, in, length);
  return server->OnTickEvent(reason);
}

// The listening socket, adopted as a raw file too: the relay accepts its
// connections itself.
int ListenCallback(lws* wsi, lws_callback_reasons reason, void* /*user*/, void* in, size_t length) {
  auto* server = static_cast<RelayServer*>(lws_context_user(lws_get_context(wsi)));
  if (reason == LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION) return 1;
  if (server == nullptr) return lws_callback_http_dummy(wsi, reason, nullptr, in, length);
  return server->OnListenEvent(reason);
}

constexpr char kTickProtocol[] = "gurdo-tick";
constexpr char kListenProtocol[] = "gurdo-listen";

const lws_protocols kProtocols[] = {
    {"gurdo", Callback, 0, kMaxMessageBytes, 0, nullptr, 0},
    {kTickProtocol, TickCallback, 0, 0, 0, nullptr, 0},
    {kListenProtocol, ListenCallback, 0, 0, 0, nullptr, 0},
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

}  // namespace

// Every connection the relay accepted, until lws lets it go.
struct RelayServer::Link {
  lws* wsi;
  std::string address;
  uint64_t opened_ns;
  bool in_room_protocol = false;  // admitted as a room's WebSocket
  bool timed_out = false;
};

struct RelayServer::Peer {
  lws* wsi;
  std::string address;
  std::string code;
  uint64_t message_bytes = 0;     // what its messages took on the wire, as allowed
  uint64_t bytes_checked = 0;     // the kernel's count at the last check
  int64_t control_tokens = kControlBurstBytes;
  bool joined = false;   // counted by the join limiter
  bool in_room = false;
  bool closing = false;
  std::string close_why;
  std::string incoming;  // fragments of the message being read
  bool oversized = false;
  std::deque<std::string> outgoing;
};

struct RelayServer::RoomPlace {
  std::unique_ptr<ScriptRecorder> log;
  std::unique_ptr<Room> room;
  bool on_demand = false;
  std::string host_address;  // of the connection to /new that made it
};

class RelayServer::Output : public RoomOutput {
 public:
  explicit Output(RelayServer& server) : server_(server) {}
  void Send(int connection, const std::string& message) override {
    const auto found = server_.peers_.find(connection);
    if (found == server_.peers_.end() || found->second->closing) return;
    Peer& peer = *found->second;
    if (peer.outgoing.size() >= kMaxQueuedMessages) {
      // Cut off; the room lets it go when it has closed.
      peer.closing = true;
      peer.close_why = "too slow to read";
      lws_callback_on_writable(peer.wsi);
      return;
    }
    peer.outgoing.push_back(message);
    lws_callback_on_writable(peer.wsi);
  }
  void Close(int connection, const std::string& why) override {
    const auto found = server_.peers_.find(connection);
    if (found == server_.peers_.end()) return;
    found->second->closing = true;
    found->second->in_room = false;
    found->second->close_why = why;
    lws_callback_on_writable(found->second->wsi);
  }

 private:
  RelayServer& server_;
};

RelayServer::RelayServer() : output_(std::make_unique<Output>(*this)) {}

RelayServer::~RelayServer() {
  if (context_ != nullptr) lws_context_destroy(context_);
}

RelayServer::RoomPlace* RelayServer::MakeRoom(const std::string& code) {
  if (static_cast<int>(rooms_.size()) >= options_.max_rooms) return nullptr;
  auto place = std::make_unique<RoomPlace>();
  if (rooms_.empty() && !options_.log_path.empty()) {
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
  return made;
}

bool RelayServer::Start(const RelayOptions& options, std::string& error) {
  options_ = options;
  if (options_.quiet) log_.Silence();
  options_.connections.total = ConnectionsTheDescriptorsAllow(options_.connections.total);
  if (options_.served_names.empty()) options_.served_names = OwnNames(options_.interface);
  joins_ = JoinLimiter(options.joins_at_once_per_address, options.joins_per_minute_per_address);
  connections_ = ConnectionLimiter(options_.connections);
  new_rooms_ = MinuteWindow(options.new_rooms_per_minute);
  failed_joins_ = MinuteWindow(options.failed_joins_per_minute);
  QuietLibraryLog(options.quiet);
  for (const std::string& code : options.codes) MakeRoom(code);
  if (!Listen(error)) return false;
  lws_context_creation_info info;
  std::memset(&info, 0, sizeof info);
  // No listening socket of its own: the relay hands it what it accepts.
  info.port = CONTEXT_PORT_NO_LISTEN_SERVER;
  info.protocols = kProtocols;
  // HTTP/1.1 only, over TLS too: the site is served as HTTP/1.1.
  info.alpn = "http/1.1";
  info.fd_limit_per_thread = static_cast<unsigned>(options_.connections.total + 64);
  info.user = this;
  info.options = LWS_SERVER_OPTION_VALIDATE_UTF8 | LWS_SERVER_OPTION_DISABLE_IPV6;
  if (!options.certificate_path.empty()) {
    info.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
    info.ssl_cert_filepath = options.certificate_path.c_str();
    info.ssl_private_key_filepath = options.key_path.c_str();
  }
  info.timeout_secs = 10;  // the handshake
  context_ = lws_create_context(&info);
  vhost_ = context_ != nullptr ? lws_get_vhost_by_name(context_, "default") : nullptr;
  if (vhost_ == nullptr) {
    close(listen_fd_);
    listen_fd_ = -1;
    error = "cannot start serving on port " + std::to_string(port_);
    return false;
  }
  start_ns_ = SteadyNs();
  if (!AdoptFile(listen_fd_, kListenProtocol, &listen_wsi_)) {
    listen_fd_ = -1;
    error = "cannot start serving on port " + std::to_string(port_);
    return false;
  }
  if (!StartTickTimer()) {
    error = "cannot start the rooms' clock";
    return false;
  }
  return true;
}

// A descriptor of the relay's own (the tick's timer, the listening
// socket) polled by lws beside the connections; lws closes it, also when
// it cannot adopt it.
bool RelayServer::AdoptFile(int fd, const char* protocol, lws** adopted) {
  lws_sock_file_fd_type descriptor;
  descriptor.filefd = fd;
  lws* wsi = lws_adopt_descriptor_vhost(vhost_, LWS_ADOPT_RAW_FILE_DESC, descriptor, protocol, nullptr);
  if (adopted != nullptr) *adopted = wsi;
  return wsi != nullptr;
}

bool RelayServer::Listen(std::string& error) {
  port_ = options_.port;
  listen_fd_ = ListenSocket(options_.interface, port_, error);
  return listen_fd_ >= 0;
}

int RelayServer::OnListenEvent(int reason) {
  if (reason == LWS_CALLBACK_RAW_RX_FILE) {
    Accept();
  } else if (reason == LWS_CALLBACK_RAW_CLOSE_FILE) {
    listen_wsi_ = nullptr;
    listen_fd_ = -1;
  }
  return 0;
}

// A few waiting connections, each let in within the limits and handed to
// lws to be read as HTTP (a WebSocket's handshake too), or closed at once.
// Out of descriptors, the listening socket rests a while rather than
// being polled again at once.
void RelayServer::Accept() {
  for (int i = 0; i < kAcceptsPerTurn; ++i) {
    sockaddr_in from{};
    socklen_t size = sizeof from;
    const int fd = accept4(listen_fd_, reinterpret_cast<sockaddr*>(&from), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
    const uint64_t now = SteadyNs();
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        log_.Event(std::string("cannot accept connections for a while: ") + std::strerror(errno), now);
        listen_paused_until_ns_ = now + kListenRestNs;
        lws_rx_flow_control(listen_wsi_, 0);
      }
      return;
    }
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    const std::string address = text;
    const ConnectionLimiter::Verdict verdict = connections_.TryOpen(address, now);
    if (verdict != ConnectionLimiter::kOpen) {
      close(fd);
      Refused(address, RefusalText(verdict));
      continue;
    }
    lws_sock_file_fd_type descriptor;
    descriptor.sockfd = fd;
    const int kind = LWS_ADOPT_SOCKET | LWS_ADOPT_HTTP | (options_.certificate_path.empty() ? 0 : LWS_ADOPT_ALLOW_SSL);
    lws* wsi = lws_adopt_descriptor_vhost(vhost_, static_cast<lws_adoption_type>(kind), descriptor, nullptr, nullptr);
    if (wsi == nullptr) {  // lws has closed it
      connections_.Closed(address);
      continue;
    }
    const int id = next_connection_++;
    lws_set_opaque_user_data(wsi, reinterpret_cast<void*>(static_cast<intptr_t>(id)));
    links_[id] = std::make_unique<Link>(Link{wsi, address, now});
  }
}

// The tick's timer is a timerfd that lws polls beside the sockets, rather
// than an lws timer: lws waits for its timers in whole milliseconds and
// polls without waiting through the last fraction before each one.
bool RelayServer::StartTickTimer() {
  tick_fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (tick_fd_ < 0) return false;
  if (!AdoptFile(tick_fd_, kTickProtocol, nullptr)) {
    tick_fd_ = -1;
    return false;
  }
  ArmTickTimer();
  return true;
}

// Set to the next tick edge, on the steady clock (CLOCK_MONOTONIC).
void RelayServer::ArmTickTimer() {
  const uint64_t next_ns = start_ns_ + TickEdgeNs(ticks_ + 1);
  itimerspec when{};
  when.it_value.tv_sec = static_cast<time_t>(next_ns / kNsPerSecond);
  when.it_value.tv_nsec = static_cast<long>(next_ns % kNsPerSecond);
  timerfd_settime(tick_fd_, TFD_TIMER_ABSTIME, &when, nullptr);
}

int RelayServer::OnTickEvent(int reason) {
  if (reason == LWS_CALLBACK_RAW_RX_FILE) {
    uint64_t expirations = 0;
    if (read(tick_fd_, &expirations, sizeof expirations) < 0 && errno != EAGAIN) return -1;
    Tick();
  } else if (reason == LWS_CALLBACK_RAW_CLOSE_FILE) {
    tick_fd_ = -1;  // closed by lws with the context
  }
  return 0;
}

void RelayServer::Tick() {
  const uint64_t now = SteadyNs();
  // Every tick edge passed since the last call, each a tick of every room.
  while (start_ns_ + TickEdgeNs(ticks_ + 1) <= now) {
    ++ticks_;
    for (auto& [code, place] : rooms_) place->room->Tick(now);
  }
  if (ticks_ % 18 == 0) SweepEverySecond(now);
  for (auto it = rooms_.begin(); it != rooms_.end();) {
    if (it->second->on_demand && it->second->room->Empty()) {
      it = rooms_.erase(it);
    } else {
      ++it;
    }
  }
  ArmTickTimer();
}

// Once a second: the addresses no longer connecting are let go; a
// connection outside the rooms held too long, and one sending too much
// besides its messages, is closed; a stopped room's connections are
// closed, and a named room with none left starts again.
void RelayServer::SweepEverySecond(uint64_t now) {
  joins_.Forget(now);
  connections_.Forget(now);
  if (listen_paused_until_ns_ != 0 && now >= listen_paused_until_ns_) {
    listen_paused_until_ns_ = 0;
    lws_rx_flow_control(listen_wsi_, 1);
  }
  const uint64_t http_ns = static_cast<uint64_t>(options_.http_seconds) * kNsPerSecond;
  for (auto& [id, link] : links_) {
    if (link->in_room_protocol || link->timed_out || now < link->opened_ns + http_ns) continue;
    link->timed_out = true;
    log_.Event("closed " + link->address + ": held a connection outside the rooms too long", now);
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
// log (the log is of the first game).
void RelayServer::StartAgainIfDone(RoomPlace& place) {
  if (place.on_demand || !place.room->Stopped() || !place.room->Empty()) return;
  const uint32_t start_count = BiosClock(LocalTimeOfDayNs()).CountAt(0);
  place.room = std::make_unique<Room>(start_count, *output_, nullptr, options_.room);
  place.log.reset();
}

// A room connection's bytes on the wire beyond what its messages took are
// control frames (pings, pongs) or other bytes of no message: a trickle is
// allowed, a flood is cut off.
void RelayServer::CheckControlBytes(uint64_t now) {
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
    log_.Event("closed " + peers_.at(id)->address + ": too many control frames", now);
    CloseRoomConnection(id, "too many control frames");
    // Nothing more of it is read; one that reads nothing either (so that
    // the close cannot be sent) is let go within a second.
    lws_rx_flow_control(wsi, 0);
    lws_set_timeout(wsi, PENDING_TIMEOUT_USER_OK, 1);
  }
}

void RelayServer::CloseRoomConnection(int id, const std::string& why) {
  const auto found = peers_.find(id);
  if (found == peers_.end()) return;
  const auto room = rooms_.find(found->second->code);
  if (found->second->in_room && room != rooms_.end()) room->second->room->Leave(id);
  output_->Close(id, why);
}

void RelayServer::Refused(const std::string& address, const std::string& why) {
  log_.Event("refused " + address + ": " + why, SteadyNs());
}

// /new from this address now: within what one address may host and what
// the relay makes a minute.
bool RelayServer::MayMakeRoom(const std::string& address, uint64_t now, std::string& why) {
  int hosted = 0;
  for (const auto& [code, place] : rooms_) hosted += place->on_demand && place->host_address == address ? 1 : 0;
  if (hosted >= options_.new_rooms_per_address) {
    why = "hosts its most rooms";
    return false;
  }
  if (static_cast<int>(rooms_.size()) >= options_.max_rooms) {
    why = "the relay has its most rooms";
    return false;
  }
  if (!new_rooms_.Allowed(now)) {
    why = "too many new rooms this minute";
    return false;
  }
  return true;
}

void RelayServer::Run() {
  while (!stopping_.load()) {
    if (lws_service(context_, 0) < 0) break;
  }
}

void RelayServer::Stop() {
  stopping_.store(true);
  if (context_ != nullptr) lws_cancel_service(context_);
}

bool RelayServer::Admit(lws* wsi) {
  const int id = static_cast<int>(reinterpret_cast<intptr_t>(lws_get_opaque_user_data(wsi)));
  const auto link = links_.find(id);
  if (link == links_.end()) return false;
  const std::string& address = link->second->address;
  const uint64_t now = SteadyNs();
  if (!OriginAllowed(Header(wsi, WSI_TOKEN_ORIGIN), options_.served_names, port_)) {
    Refused(address, "an Origin the relay does not serve");
    return false;
  }
  const HeaderValue path = Header(wsi, WSI_TOKEN_GET_URI);
  const RoomRequest request = RoomForPath(path.cut ? std::string() : path.text, options_.rooms_on_demand);
  if (request.kind == RoomRequest::kNone) {
    Refused(address, "no room at that path");
    return false;
  }
  std::string why;
  if (request.kind == RoomRequest::kNewRoom && !MayMakeRoom(address, now, why)) {
    Refused(address, why);
    return false;
  }
  // Past the failed joins of a minute no code is tried, the right one
  // neither: guessing gets no answer.
  if (request.kind == RoomRequest::kCode && !failed_joins_.Allowed(now)) {
    Refused(address, "too many failed joins this minute");
    return false;
  }
  // Every attempt counts against its address, a wrong code too.
  if (!joins_.TryJoin(address, now)) {
    Refused(address, "too many joins from one address");
    return false;
  }
  if (request.kind == RoomRequest::kCode && rooms_.count(request.code) == 0) {
    joins_.Left(address);
    failed_joins_.Count(now);
    Refused(address, "no room of that code");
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

void RelayServer::Opened(lws* wsi) {
  const int id = static_cast<int>(reinterpret_cast<intptr_t>(lws_get_opaque_user_data(wsi)));
  const auto found = peers_.find(id);
  if (found == peers_.end()) return;
  Peer& peer = *found->second;
  RoomPlace* place = nullptr;
  if (peer.code == "new") {
    std::string code = RandomRoomCode();
    std::string why;
    if (!code.empty() && rooms_.count(code) == 0 && MayMakeRoom(peer.address, SteadyNs(), why)) place = MakeRoom(code);
    if (place != nullptr) {
      new_rooms_.Count(SteadyNs());
      place->on_demand = true;
      place->host_address = peer.address;
      peer.code = code;
      peer.outgoing.push_back("room " + code);
    }
  } else {
    const auto room = rooms_.find(peer.code);
    if (room != rooms_.end()) place = room->second.get();
  }
  if (place == nullptr || place->room->Join(id, peer.address, SteadyNs()) < 0) {
    output_->Close(id, "no place in the room");
    return;
  }
  peer.in_room = true;
  lws_callback_on_writable(wsi);
}

void RelayServer::Received(lws* wsi, const char* data, size_t length) {
  const int id = static_cast<int>(reinterpret_cast<intptr_t>(lws_get_opaque_user_data(wsi)));
  const auto found = peers_.find(id);
  if (found == peers_.end() || !found->second->in_room) return;
  Peer& peer = *found->second;
  RoomPlace& place = *rooms_.at(peer.code);
  if (lws_frame_is_binary(wsi)) {
    place.room->Leave(id);
    output_->Close(id, "binary message");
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

int RelayServer::Writable(lws* wsi) {
  const int id = static_cast<int>(reinterpret_cast<intptr_t>(lws_get_opaque_user_data(wsi)));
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
    peer.outgoing.pop_front();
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

void RelayServer::Closed(lws* wsi) {
  const int id = static_cast<int>(reinterpret_cast<intptr_t>(lws_get_opaque_user_data(wsi)));
  const auto link = links_.find(id);
  if (link != links_.end()) {
    connections_.Closed(link->second->address);
    links_.erase(link);
  }
  const auto found = peers_.find(id);
  if (found == peers_.end()) return;
  Peer& peer = *found->second;
  const auto room = rooms_.find(peer.code);
  if (peer.in_room && room != rooms_.end()) room->second->room->Leave(id);
  if (room != rooms_.end()) StartAgainIfDone(*room->second);
  if (peer.joined) joins_.Left(peer.address);
  peers_.erase(found);
}

// A GET of one of the site's files by its exact name, or 404 for any other
// request: the site's folder is never listed, nor left.
int RelayServer::ServeSiteFile(lws* wsi) {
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

int RelayServer::OnEvent(lws* wsi, int reason, void* in, size_t length) {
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
