// The client side of the `gurdo` protocol: one connection, serviced on the
// program's thread whenever it is looked at; lines in and out queued.
#include "online/lws/relay_client.h"

#include <libwebsockets.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

#include "online/protocol/net_messages.h"

namespace {

// A relay's message is at most this long; a longer one is dropped.
constexpr size_t kMaxRelayMessageBytes = kMaxRelayLineBytes;

int Callback(lws* wsi, lws_callback_reasons reason, void* /*user*/, void* in, size_t length) {
  auto* client = static_cast<RelayClient*>(lws_context_user(lws_get_context(wsi)));
  if (client == nullptr) return lws_callback_http_dummy(wsi, reason, nullptr, in, length);
  return client->OnEvent(wsi, reason, in, length);
}

const lws_protocols kProtocols[] = {
    {"gurdo", Callback, 0, kMaxRelayMessageBytes, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

constexpr auto kFlushTimeout = std::chrono::seconds(1);
// Services in a row at most, while lws has work without the socket.
constexpr int kMostForcedServices = 8;
constexpr int kWaitSliceMs = 5;

}  // namespace

RelayClient::~RelayClient() {
  // What is still to be sent (the host's word on its program's end) goes
  // out first, if the connection takes it soon.
  const auto give_up = std::chrono::steady_clock::now() + kFlushTimeout;
  while (context_ != nullptr && wsi_ != nullptr && !outgoing_.empty() && std::chrono::steady_clock::now() < give_up) {
    Wait(10);
  }
  Shut();
}

void RelayClient::Shut() {
  if (context_ != nullptr) lws_context_destroy(context_);
  context_ = nullptr;
  wsi_ = nullptr;
  arrived_ = {};
  outgoing_.clear();
  incoming_.clear();
  certificate_refused_ = false;
}

bool RelayClient::Open(const RoomAddress& address, std::string& error) {
  Shut();
  lws_set_log_level(0, nullptr);
  address_ = address;
  path_ = "/" + address.code;
  lws_context_creation_info info;
  std::memset(&info, 0, sizeof info);
  info.port = CONTEXT_PORT_NO_LISTEN;
  info.protocols = kProtocols;
  info.user = this;
  if (address.secure) info.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
  context_ = lws_create_context(&info);
  if (context_ == nullptr) {
    error = "cannot start the connection";
    return false;
  }
  lws_client_connect_info connect;
  std::memset(&connect, 0, sizeof connect);
  connect.context = context_;
  connect.address = address_.host.c_str();
  connect.port = address_.port;
  connect.path = path_.c_str();
  connect.host = address_.host.c_str();
  connect.protocol = "gurdo";
  connect.ssl_connection = address.secure ? LCCSCF_USE_SSL : 0;
  connect.pwsi = &wsi_;
  if (lws_client_connect_via_info(&connect) == nullptr) {
    error = "cannot reach " + address_.host;
    return false;
  }
  return true;
}

// A negative timeout: lws polls its descriptors without waiting and
// handles what is ready.
void RelayClient::Service() {
  if (context_ == nullptr) return;
  for (int turn = 0; turn < kMostForcedServices; ++turn) {
    if (lws_service(context_, -1) < 0) return;
    if (lws_service_adjust_timeout(context_, 1, 0) != 0) return;
  }
}

void RelayClient::Send(const std::string& line) {
  if (arrived_.ended != Ended::kNo || outgoing_.size() > 10000) return;
  outgoing_.push_back(line);
  // Out at once, if the socket takes it.
  if (wsi_ != nullptr) lws_callback_on_writable(wsi_);
  Service();
}

RelaySocket::Incoming RelayClient::Take() {
  Service();
  return arrived_.TakeLines();
}

// In slices: while connecting, lws also waits for the socket to become
// writable, which WaitFd does not ask for.
void RelayClient::Wait(int most_ms) {
  pollfd fd = WaitFd();
  poll(&fd, fd.fd < 0 ? 0 : 1, std::min(most_ms, kWaitSliceMs));
  Service();
}

pollfd RelayClient::WaitFd() const {
  pollfd fd{-1, 0, 0};
  if (wsi_ == nullptr || arrived_.ended != Ended::kNo) return fd;
  fd.fd = lws_get_socket_fd(wsi_);
  fd.events = static_cast<short>(POLLIN | (outgoing_.empty() ? 0 : POLLOUT));
  return fd;
}

void RelayClient::ConnectionEnded(RelaySocket::Ended how) {
  if (arrived_.ended != Ended::kNo) return;
  arrived_.ended = how;
  wsi_ = nullptr;
}

int RelayClient::OnEvent(lws* wsi, int reason, void* in, size_t length) {
  switch (reason) {
    case LWS_CALLBACK_OPENSSL_PERFORM_SERVER_CERT_VERIFICATION:
      // The TLS library's verdict on the relay's certificate (`length`
      // is whether it passed), kept for the error that follows; the
      // verdict itself is left as it is.
      if (length == 0) certificate_refused_ = true;
      return 0;
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
      if (certificate_refused_) arrived_.why = "the relay's certificate is not trusted here, or is not for this host name";
      ConnectionEnded(Ended::kUnreachable);
      return 0;
    case LWS_CALLBACK_CLIENT_RECEIVE: {
      if (lws_is_first_fragment(wsi)) incoming_.clear();
      if (incoming_.size() + length <= kMaxRelayMessageBytes) incoming_.append(static_cast<const char*>(in), length);
      if (lws_is_final_fragment(wsi) && lws_remaining_packet_payload(wsi) == 0) {
        const bool full = !lws_frame_is_binary(wsi) && arrived_.ended == Ended::kNo &&
                          arrived_.lines.size() >= kMostUntakenLines;
        if (full) {
          arrived_.why = "the relay misbehaved: it sent more than a room's history unread";
        } else if (!lws_frame_is_binary(wsi) && arrived_.ended == Ended::kNo) {
          arrived_.lines.push_back(std::move(incoming_));
        }
        incoming_.clear();
        if (full) {
          ConnectionEnded(Ended::kClosed);
          return -1;
        }
      }
      return 0;
    }
    case LWS_CALLBACK_CLIENT_WRITEABLE: {
      if (outgoing_.empty()) return 0;
      const std::string message = std::move(outgoing_.front());
      outgoing_.pop_front();
      const bool more = !outgoing_.empty();
      std::vector<unsigned char> buffer(LWS_PRE + message.size());
      std::memcpy(buffer.data() + LWS_PRE, message.data(), message.size());
      if (lws_write(wsi, buffer.data() + LWS_PRE, message.size(), LWS_WRITE_TEXT) < static_cast<int>(message.size())) {
        return -1;
      }
      if (more) lws_callback_on_writable(wsi);
      return 0;
    }
    case LWS_CALLBACK_CLIENT_ESTABLISHED: {
      // A key goes out as it is typed, not held back behind a hash not yet
      // acknowledged; lines queued while connecting go out now.
      const int on = 1;
      setsockopt(lws_get_socket_fd(wsi), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      if (!outgoing_.empty()) lws_callback_on_writable(wsi);
      return 0;
    }
    case LWS_CALLBACK_CLIENT_CLOSED:
      ConnectionEnded(Ended::kClosed);
      return 0;
    default:
      return lws_callback_http_dummy(wsi, static_cast<lws_callback_reasons>(reason), nullptr, in, length);
  }
}
