// The page's run in a game room: a WebSocket to the relay (emscripten's
// websocket.h), the room's bundles as the run's steps through the live
// feed, the run's log kept in the page's memory, and the room's words
// shown beside the picture.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "online/device/live_feed.h"
#include "online/page/page_room.h"
#include "pc/input/stepped_input.h"
#include "pc/recording/script_recorder.h"

class PageRoomRun : private PageRoom::Socket {
 public:
  // Where the page keeps the room's log (in its memory's file system).
  static constexpr const char* kLogPath = "/tmp/room.log";

  PageRoomRun() = default;
  PageRoomRun(const PageRoomRun&) = delete;
  PageRoomRun& operator=(const PageRoomRun&) = delete;

  // Joins the room at `url`, the page keeping its turns until the welcome
  // comes. False with the reason.
  bool Join(const std::string& url, std::string& error);

  SteppedInput* Input() { return input_ ? &*input_ : nullptr; }
  // The screen memory hashed and read after each tick.
  void WatchScreen(const uint8_t* screen_memory);

  // From the socket's callbacks.
  void Received(std::string_view text);
  void Closed(const std::string& why);

 private:
  void SendText(const std::string& text) override;
  void ShowStatus();

  int socket_ = 0;
  PageRoom room_{*this};
  ScriptRecorder recorder_;
  bool recording_ = false;
  std::unique_ptr<LiveFeed> feed_;
  std::optional<SteppedInput> input_;
  std::string shown_status_;
};

// The room's log as the page has kept it so far, or "" outside a room.
std::string PageRoomLog();
