// The page's run in a game room: the device's session over the browser's
// WebSocket, the page giving its turns while the session waits, and the
// run's log kept in the page's memory.
#pragma once

#include <optional>
#include <string>

#include "online/device/device_session.h"
#include "online/page/page_socket.h"
#include "pc/recording/script_recorder.h"

// The page's seat token, in its tab's session storage: the page plays the
// one room of its address, so the room's name is not needed.
class PageSeats : public SeatKeeper {
 public:
  std::string Load(const std::string& room) override;
  void Store(const std::string& room, const std::string& token) override;
};

class PageRoomRun {
 public:
  // Where the page keeps the room's log (in its memory's file system).
  static constexpr const char* kLogPath = "/tmp/room.log";

  PageRoomRun();
  PageRoomRun(const PageRoomRun&) = delete;
  PageRoomRun& operator=(const PageRoomRun&) = delete;

  // Joins the room at `url`, the page keeping its turns until the welcome
  // comes; own_settings is the page's stored settings record, the room's if
  // the page is its host. False with the reason.
  bool Join(const std::string& url, const std::optional<std::string>& own_settings, std::string& error);

  // The device's session in the room, once joined.
  DeviceSession& Session() { return session_; }

 private:
  PageSocket socket_;
  PageSeats seats_;
  DeviceSession session_{socket_, &seats_};
  ScriptRecorder recorder_;
};

// The room's log as the page has kept it so far, or "" outside a room.
std::string PageRoomLog();
