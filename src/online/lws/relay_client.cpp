// The client side of the `gurdo` protocol: one connection, its service
// loop on a thread, lines in and out queued under one lock.
#include "online/lws/relay_client.h"

#include <libwebsockets.h>

#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

#include "online/protocol/net_messages.h"

namespace {

// A relay's message is at most this long; a longer one is dropped.
constexpr size_t kMaxRelayMessageBytes = 4 * kMaxMessageBytes;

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

}  // namespace

RelayClient::~RelayClient() {
  {
    // What is still to be sent (the host's word on its program's end) goes
    // out first, if the connection takes it soon.
    std::unique_lock<std::mutex> lock(mutex_);
    if (context_ != nullptr) lws_cancel_service(context_);
    changed_.wait_for(lock, kFlushTimeout, [this] { return outgoing_.empty() || arrived_.ended != Ended::kNo; });
  }
  Shut();
}

void RelayClient::Shut() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  if (context_ != nullptr) lws_cancel_service(context_);
  if (thread_.joinable()) thread_.join();
  if (context_ != nullptr) lws_context_destroy(context_);
  context_ = nullptr;
  const std::lock_guard<std::mutex> lock(mutex_);
  stopping_ = false;
  wsi_ = nullptr;
  arrived_ = {};
  outgoing_.clear();
  incoming_.clear();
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
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void RelayClient::Serve() {
  for (;;) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
    }
    if (lws_service(context_, 0) < 0) return;
  }
}

void RelayClient::Send(const std::string& line) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (arrived_.ended != Ended::kNo || outgoing_.size() > 10000) return;
    outgoing_.push_back(line);
  }
  lws_cancel_service(context_);
}

RelaySocket::Incoming RelayClient::Take() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return arrived_.TakeLines();
}

void RelayClient::Wait(int most_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_for(lock, std::chrono::milliseconds(most_ms),
                    [this] { return !arrived_.lines.empty() || arrived_.ended != Ended::kNo; });
}

void RelayClient::ConnectionEnded(RelaySocket::Ended how) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (arrived_.ended != Ended::kNo) return;
  arrived_.ended = how;
  wsi_ = nullptr;
  changed_.notify_all();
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
      if (certificate_refused_) {
        const std::lock_guard<std::mutex> lock(mutex_);
        arrived_.why = "the relay's certificate is not trusted here, or is not for this host name";
      }
      ConnectionEnded(Ended::kUnreachable);
      return 0;
    case LWS_CALLBACK_CLIENT_RECEIVE: {
      if (lws_is_first_fragment(wsi)) incoming_.clear();
      if (incoming_.size() + length <= kMaxRelayMessageBytes) incoming_.append(static_cast<const char*>(in), length);
      if (lws_is_final_fragment(wsi) && lws_remaining_packet_payload(wsi) == 0) {
        bool full = false;
        if (!lws_frame_is_binary(wsi)) {
          const std::lock_guard<std::mutex> lock(mutex_);
          full = arrived_.ended == Ended::kNo && arrived_.lines.size() >= kMostUntakenLines;
          if (full) {
            arrived_.why = "the relay misbehaved: it sent more than a room's history unread";
          } else if (arrived_.ended == Ended::kNo) {
            arrived_.lines.push_back(std::move(incoming_));
          }
          changed_.notify_all();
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
      std::string message;
      bool more = false;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (outgoing_.empty()) return 0;
        message = std::move(outgoing_.front());
        outgoing_.pop_front();
        more = !outgoing_.empty();
      }
      changed_.notify_all();
      std::vector<unsigned char> buffer(LWS_PRE + message.size());
      std::memcpy(buffer.data() + LWS_PRE, message.data(), message.size());
      if (lws_write(wsi, buffer.data() + LWS_PRE, message.size(), LWS_WRITE_TEXT) < static_cast<int>(message.size())) {
        return -1;
      }
      if (more) lws_callback_on_writable(wsi);
      return 0;
    }
    case LWS_CALLBACK_EVENT_WAIT_CANCELLED: {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (wsi_ != nullptr && !outgoing_.empty()) lws_callback_on_writable(wsi_);
      return 0;
    }
    case LWS_CALLBACK_CLIENT_CLOSED:
      ConnectionEnded(Ended::kClosed);
      return 0;
    default:
      return lws_callback_http_dummy(wsi, static_cast<lws_callback_reasons>(reason), nullptr, in, length);
  }
}
