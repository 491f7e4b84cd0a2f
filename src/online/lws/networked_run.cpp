// Hosting starts the relay before the host's own device joins it; joining
// waits for the welcome, which names the seat and the clock's start.
#include "online/lws/networked_run.h"

#include <unistd.h>

#include "online/protocol/room_address.h"
#include "pc/text/shown_text.h"

NetworkedRun::~NetworkedRun() {
  relay_.Stop();
  if (relay_thread_.joinable()) relay_thread_.join();
}

std::string PageLinkText(const std::string& host, int port, const std::string& room_address) {
  return "http://" + host + ":" + std::to_string(port) + "/?join=" + room_address;
}

std::string HostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

bool NetworkedRun::Host(int port, const std::string& code, const std::string& site_dir, std::string& address,
                        std::string& page_link, std::string& error) {
  RelayOptions options;
  options.port = port;
  options.site_dir = site_dir;
  options.codes.push_back(code.empty() ? RandomRoomCode() : code);
  if (options.codes[0].empty()) {
    error = "no random room code: the kernel gives no random bytes";
    return false;
  }
  options.quiet = true;
  if (!relay_.Start(options, error)) return false;
  relay_thread_ = std::thread([this] { relay_.Run(); });
  address = RoomAddressText({false, HostName(), relay_.Port(), options.codes[0]});
  page_link = PageLinkText(HostName(), relay_.Port(), address);
  // The host's own device joins on the loopback address.
  address_for_host_ = RoomAddressText({false, "127.0.0.1", relay_.Port(), options.codes[0]});
  return true;
}

bool NetworkedRun::Join(const std::string& url, const std::string& record_path,
                        const std::optional<std::string>& own_settings, std::string& error) {
  const std::string& room = url.empty() ? address_for_host_ : url;
  RoomAddress address;
  if (!DeviceSession::ReadAddress(room, address, error)) return false;
  if (!record_path.empty()) {
    std::string reason;
    if (!recorder_.Open(record_path, reason)) {
      error = "cannot write the recording " + ShownText(record_path) + ": " + reason;
      return false;
    }
    recording_ = true;
  }
  if (!session_.Join(address, own_settings, recording_ ? &recorder_ : nullptr, error)) {
    error = "cannot join " + ShownText(room) + ": " + error;
    return false;
  }
  return true;
}
