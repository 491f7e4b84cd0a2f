// A device's connection to its room on libwebsockets, served on a thread
// of its own: the welcome waited for, then every message of the relay
// handed to the live feed, and the feed's messages sent.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "online/device/live_feed.h"
#include "online/device/room_welcome.h"
#include "online/protocol/net_messages.h"
#include "online/protocol/room_address.h"

struct lws;
struct lws_context;

class RelayClient : public DeviceLink {
 public:
  RelayClient() = default;
  ~RelayClient() override;
  RelayClient(const RelayClient&) = delete;
  RelayClient& operator=(const RelayClient&) = delete;

  // Connects and waits for the room's welcome; false with the reason when
  // the relay cannot be reached or refuses.
  bool Connect(const RoomAddress& address, RelayMessage& welcome, std::string& error);
  // From here on the relay's messages go to `feed`, those that came after
  // the welcome first.
  void Deliver(LiveFeed& feed);

  // DeviceLink, from any thread.
  void Send(const std::string& message) override;

  // The lws callback's work.
  int OnEvent(lws* wsi, int reason, void* in, size_t length);

 private:
  void Serve();
  void Take(const std::string& message);
  void Lost(const std::string& why);

  lws_context* context_ = nullptr;
  lws* wsi_ = nullptr;
  std::thread thread_;
  bool stopping_ = false;

  std::mutex mutex_;
  std::condition_variable changed_;
  // Under mutex_; welcomed and lost on the connection's thread only, which
  // reads it there without the lock.
  RoomWelcome welcome_;
  std::deque<std::string> outgoing_;
  std::string incoming_;
  RoomAddress address_;
  std::string path_;
};
