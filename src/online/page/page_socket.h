// The page's connection to its room on the browser's WebSocket
// (emscripten's websocket.h): the relay's lines queued in the socket's
// callbacks, which run on the program's thread while it gives the page its
// turn, for the device's session to take at its idle points.
#pragma once

#include <string>
#include <string_view>

#include "online/device/relay_socket.h"

class PageSocket : public RelaySocket {
 public:
  // How the program gives the page its turn: until a time on the page's
  // clock (milliseconds), and woken from it at once.
  struct Turns {
    double (*now_ms)();
    void (*sleep_until)(double wake_ms);
    void (*wake)();
  };

  explicit PageSocket(Turns turns) : turns_(turns) {}
  PageSocket(const PageSocket&) = delete;
  PageSocket& operator=(const PageSocket&) = delete;

  // RelaySocket; Open again starts anew.
  bool Open(const RoomAddress& address, std::string& error) override;
  void Send(const std::string& line) override;
  Incoming Take() override;
  void Wait(int most_ms) override;

  // From the socket's callbacks: a text message, or the end with the
  // browser's word on it; the program is woken for each.
  void Received(std::string_view text);
  void Closed(const std::string& why);

 private:
  Turns turns_;
  int socket_ = 0;
  Incoming arrived_;
};
