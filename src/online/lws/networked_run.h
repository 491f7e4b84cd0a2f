// A run of the program on one device of a game room: joined to the room,
// its clock and keys the room's bundles, recorded into a file if asked;
// with --host also the room's relay, served on a thread of this process.
#pragma once

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <cstdlib>

#include "online/device/device_session.h"
#include "online/device/seat_files.h"
#include "online/lws/relay_client.h"
#include "online/lws/relay_server.h"
#include "pc/recording/script_recorder.h"

class NetworkedRun {
 public:
  NetworkedRun() = default;
  ~NetworkedRun();

  // Starts the room's relay on `port` (0 for any free one) with the room
  // `code` (empty for a random one), the page's site in site_dir served
  // beside it (with_page: it has the page); `links` are the room's
  // addresses to give out, one for each of the machine's own, and with the
  // page the links a browser joins it by.
  bool Host(int port, const std::string& code, const std::string& site_dir, bool with_page, RoomLinks& links,
            std::string& error);
  // Joins the room at `url` (empty: the one hosted here), its
  // log recorded into record_path if given; own_settings is this device's
  // settings file's record, the room's if it is the host. False with the
  // reason.
  bool Join(const std::string& url, const std::string& record_path, const std::optional<std::string>& own_settings,
            std::string& error);

  // The device's session in the room, once joined.
  DeviceSession& Session() { return session_; }

 private:
  RelayServer relay_;
  std::thread relay_thread_;
  ScriptRecorder recorder_;
  bool recording_ = false;
  std::string address_for_host_;
  RelayClient client_;
  SeatFiles seats_{std::getenv("XDG_RUNTIME_DIR")};
  DeviceSession session_{client_, &seats_};
};

// The hosts the room's address names: each of the machine's own
// non-loopback addresses, best first, then its name where that resolves to
// one of them; 127.0.0.1 on a machine with no other.
std::vector<std::string> RoomHosts();
// The page on host:port that joins the room at room_address.
std::string PageLinkText(const std::string& host, int port, const std::string& room_address);
