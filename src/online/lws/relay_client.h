// A device's connection to its room on libwebsockets, served on the
// program's own thread: each look at it (taking what came, sending a line,
// waiting for the welcome) services the connection without blocking, and
// the program's sleep watches its descriptor beside its own.
#pragma once

#include <deque>
#include <string>

#include "online/device/relay_socket.h"
#include "online/protocol/room_address.h"

struct lws;
struct lws_context;

class RelayClient : public RelaySocket {
 public:
  RelayClient() = default;
  ~RelayClient() override;
  RelayClient(const RelayClient&) = delete;
  RelayClient& operator=(const RelayClient&) = delete;

  // RelaySocket; Open again starts anew.
  bool Open(const RoomAddress& address, std::string& error) override;
  void Send(const std::string& line) override;
  Incoming Take() override;
  void Wait(int most_ms) override;
  pollfd WaitFd() const override;

  // The lws callback's work, within Service.
  int OnEvent(lws* wsi, int reason, void* in, size_t length);

 private:
  // What is ready on the connection handled, without waiting.
  void Service();
  // The connection opened before, if any, let go at once.
  void Shut();
  void ConnectionEnded(RelaySocket::Ended how);

  lws_context* context_ = nullptr;
  RoomAddress address_;
  std::string path_;
  std::string incoming_;  // a message's fragments
  bool certificate_refused_ = false;  // by the TLS library
  lws* wsi_ = nullptr;    // while connected; lws clears it when it goes
  Incoming arrived_;      // not taken yet; its end stays once it came
  std::deque<std::string> outgoing_;
};
