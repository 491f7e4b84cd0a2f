// The relay's event loop: one lws context and vhost, the `gurdo` protocol
// for the rooms, a timerfd on every BIOS tick edge of the steady clock.
#include "online/lws/relay_server.h"

#include <libwebsockets.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>

#include "online/lws/site_files.h"
#include "online/protocol/room_address.h"
#include "pc/clock/bios_clock.h"
#include "pc/recording/script_recorder.h"

namespace {

// A logged room's log trails its clock by five seconds: time for the host's
// word on where its program ended to come back.
constexpr uint64_t kLogBehindTicks = 91;

// What a connection's peer may queue unread before it is cut off.
constexpr size_t kMaxQueuedMessages = 200000;

int Callback(lws* wsi, lws_callback_reasons reason, void* /*user*/, void* in, size_t length) {
  auto* server = static_cast<RelayServer*>(lws_context_user(lws_get_context(wsi)));
  if (server == nullptr) return lws_callback_http_dummy(wsi, reason, nullptr, in, length);
  return server->OnEvent(wsi, reason, in, length);
}

// The tick's timerfd, adopted as a raw file: a WebSocket asking for this
// protocol by name is refused.
int TickCallback(lws* wsi, lws_callback_reasons reason, void* /*user*/, void* in, size_t length) {
  auto* server = static_cast<RelayServer*>(lws_context_user(lws_get_context(wsi)));
  if (reason == LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION) return 1;
  if (server == nullptr) return lws_callback_http_dummy(wsi, reason, nullptr, in, length);
  return server->OnTickEvent(reason);
}

constexpr char kTickProtocol[] = "gurdo-tick";

const lws_protocols kProtocols[] = {
    {"gurdo", Callback, 0, kMaxMessageBytes, 0, nullptr, 0},
    {kTickProtocol, TickCallback, 0, 0, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

std::string Header(lws* wsi, lws_token_indexes token) {
  const int size = lws_hdr_total_length(wsi, token);
  if (size <= 0 || size > 1024) return std::string();
  std::string value(static_cast<size_t>(size) + 1, '\0');
  if (lws_hdr_copy(wsi, value.data(), size + 1, token) < 0) return std::string();
  value.resize(static_cast<size_t>(size));
  return value;
}

// A page may open a room only from the relay's own address: its Origin
// names the host and port the request was sent to. A program sends none.
bool OriginAllowed(lws* wsi) {
  const std::string origin = Header(wsi, WSI_TOKEN_ORIGIN);
  if (origin.empty()) return true;
  const std::string host = Header(wsi, WSI_TOKEN_HOST);
  return !host.empty() && (origin == "http://" + host || origin == "https://" + host);
}

}  // namespace

struct RelayServer::Peer {
  lws* wsi;
  std::string address;
  std::string code;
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
  joins_ = JoinLimiter(options.joins_at_once_per_address, options.joins_per_minute_per_address);
  lws_set_log_level(options.quiet ? 0 : (LLL_ERR | LLL_WARN), nullptr);
  for (const std::string& code : options.codes) MakeRoom(code);
  lws_context_creation_info info;
  std::memset(&info, 0, sizeof info);
  info.port = options.port;
  info.iface = options.interface.empty() ? nullptr : options.interface.c_str();
  info.protocols = kProtocols;
  info.user = this;
  info.options = LWS_SERVER_OPTION_VALIDATE_UTF8 | LWS_SERVER_OPTION_DISABLE_IPV6;
  if (!options.certificate_path.empty()) {
    info.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
    info.ssl_cert_filepath = options.certificate_path.c_str();
    info.ssl_private_key_filepath = options.key_path.c_str();
  }
  info.timeout_secs = 10;  // the handshake
  context_ = lws_create_context(&info);
  if (context_ == nullptr) {
    error = "cannot listen on port " + std::to_string(options.port);
    return false;
  }
  lws_vhost* vhost = lws_get_vhost_by_name(context_, "default");
  port_ = vhost != nullptr ? lws_get_vhost_listen_port(vhost) : options.port;
  if (port_ <= 0) {
    error = "cannot listen on port " + std::to_string(options.port);
    return false;
  }
  start_ns_ = SteadyNs();
  if (!StartTickTimer()) {
    error = "cannot start the rooms' clock";
    return false;
  }
  return true;
}

// The tick's timer is a timerfd that lws polls beside the sockets, rather
// than an lws timer: lws waits for its timers in whole milliseconds and
// polls without waiting through the last fraction before each one.
bool RelayServer::StartTickTimer() {
  tick_fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (tick_fd_ < 0) return false;
  lws_vhost* vhost = lws_get_vhost_by_name(context_, "default");
  lws_sock_file_fd_type descriptor;
  descriptor.filefd = tick_fd_;
  if (vhost == nullptr ||
      lws_adopt_descriptor_vhost(vhost, LWS_ADOPT_RAW_FILE_DESC, descriptor, kTickProtocol, nullptr) == nullptr) {
    close(tick_fd_);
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
  // Once a second, the addresses no longer joining are let go.
  if (ticks_ % 18 == 0) joins_.Forget(now);
  for (auto it = rooms_.begin(); it != rooms_.end();) {
    if (it->second->on_demand && it->second->room->Empty()) {
      it = rooms_.erase(it);
    } else {
      ++it;
    }
  }
  ArmTickTimer();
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
  char address[64] = {};
  lws_get_peer_simple(wsi, address, sizeof address);
  if (!OriginAllowed(wsi)) return false;
  std::string path = Header(wsi, WSI_TOKEN_GET_URI);
  if (path.empty() || path[0] != '/') return false;
  const std::string code = path.substr(1);
  const bool new_room = options_.rooms_on_demand && code == "new";
  // Every attempt counts against its address, a wrong code too.
  if (!joins_.TryJoin(address, SteadyNs())) return false;
  if (!new_room && (!ValidRoomCode(code) || rooms_.count(code) == 0)) {
    joins_.Left(address);
    return false;
  }
  auto peer = std::make_unique<Peer>();
  peer->wsi = wsi;
  peer->address = address;
  peer->code = code;
  peer->joined = true;
  const int id = next_connection_++;
  lws_set_opaque_user_data(wsi, reinterpret_cast<void*>(static_cast<intptr_t>(id)));
  peers_[id] = std::move(peer);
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
    if (!code.empty() && rooms_.count(code) == 0) place = MakeRoom(code);
    if (place != nullptr) {
      place->on_demand = true;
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
  const auto found = peers_.find(id);
  if (found == peers_.end()) return;
  Peer& peer = *found->second;
  if (peer.in_room) {
    const auto room = rooms_.find(peer.code);
    if (room != rooms_.end()) room->second->room->Leave(id);
  }
  if (peer.joined) joins_.Left(peer.address);
  peers_.erase(found);
}

// A GET of one of the site's files by its exact name, or 404 for any other
// request: the site's folder is never listed, nor left.
int RelayServer::ServeSiteFile(lws* wsi) {
  const std::string path = Header(wsi, WSI_TOKEN_GET_URI);
  const SiteFile* file = options_.site_dir.empty() ? nullptr : SiteFileForPath(path);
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
    case LWS_CALLBACK_ESTABLISHED: Opened(wsi); return 0;
    case LWS_CALLBACK_RECEIVE: Received(wsi, static_cast<const char*>(in), length); return 0;
    case LWS_CALLBACK_SERVER_WRITEABLE: return Writable(wsi);
    case LWS_CALLBACK_CLOSED:
    case LWS_CALLBACK_WSI_DESTROY: Closed(wsi); return 0;
    case LWS_CALLBACK_HTTP: return ServeSiteFile(wsi);
    case LWS_CALLBACK_HTTP_FILE_COMPLETION: return lws_http_transaction_completed(wsi) != 0 ? -1 : 0;
    default: return lws_callback_http_dummy(wsi, static_cast<lws_callback_reasons>(reason), nullptr, in, length);
  }
}
