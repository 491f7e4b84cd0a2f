// A device's connection to its room on libwebsockets, served on a thread
// of its own: the relay's lines queued as they come, under the client's
// lock, for the device's session to take on the program's thread; the
// session's lines queued to be sent.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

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

  // RelaySocket, from the program's thread; Open again starts anew.
  bool Open(const RoomAddress& address, std::string& error) override;
  void Send(const std::string& line) override;
  Incoming Take() override;
  void Wait(int most_ms) override;

  // The lws callback's work, on the connection's thread.
  int OnEvent(lws* wsi, int reason, void* in, size_t length);

 private:
  void Serve();
  // The connection opened before, if any, let go at once.
  void Shut();
  void ConnectionEnded(RelaySocket::Ended how);

  lws_context* context_ = nullptr;
  std::thread thread_;
  RoomAddress address_;
  std::string path_;
  std::string incoming_;  // a message's fragments, on the connection's thread only
  bool certificate_refused_ = false;  // by the TLS library, on the connection's thread only

  std::mutex mutex_;  // guards what follows
  std::condition_variable changed_;
  lws* wsi_ = nullptr;
  bool stopping_ = false;
  Incoming arrived_;  // not taken yet; its end stays once it came
  std::deque<std::string> outgoing_;
};
