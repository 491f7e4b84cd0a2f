// The seam between a device's session and the connection it runs on
// (libwebsockets in a terminal or a window, the browser's WebSocket in the
// page): send a line, take the lines that came in, and whether and why the
// connection ended. Everything runs on the program's thread: the socket
// queues what comes in (in the page's callbacks, or serviced when it is
// looked at), and the session takes it.
#pragma once

#include <poll.h>

#include <deque>
#include <string>
#include <utility>

#include "online/device/relay_bounds.h"
#include "online/protocol/room_address.h"

// The lines a socket keeps that the program has not taken, at most: a late
// joiner's whole history and a minute of ticks. A relay that sends more
// while the program is busy misbehaves; the socket ends the connection.
inline constexpr size_t kMostUntakenLines = RelayBounds::kRoomKeysSent + 4096;

class RelaySocket {
 public:
  // How the connection ended, as far as the socket can tell.
  enum class Ended {
    kNo,           // still open
    kUnreachable,  // it could not be made, or failed
    kClosed,       // the relay closed it
  };
  // What came in since the last look: the lines, oldest first, then the
  // end once the connection has ended (no line comes after it).
  struct Incoming {
    std::deque<std::string> lines;
    Ended ended = Ended::kNo;
    std::string why;  // the socket's own word on the end, if it has one

    // The lines handed over, the end kept: what a socket's Take gives.
    Incoming TakeLines() {
      Incoming taken{std::move(lines), ended, why};
      lines.clear();
      return taken;
    }
  };

  virtual ~RelaySocket() = default;

  // Starts connecting to the room at `address`; false with the reason when
  // it cannot even start.
  virtual bool Open(const RoomAddress& address, std::string& error) = 0;
  // One line to the relay; dropped once the connection has ended.
  virtual void Send(const std::string& line) = 0;
  // The lines that came in since the last call, and the end if it came.
  virtual Incoming Take() = 0;
  // Waits until something comes in or `most_ms` have passed (while the
  // session waits for the welcome).
  virtual void Wait(int most_ms) = 0;
  // The descriptor and events the connection waits on, for a program that
  // sleeps on them beside its own and then takes what came; fd -1 when
  // there is none to watch (the page's socket, a connection that ended).
  virtual pollfd WaitFd() const { return {-1, 0, 0}; }
};
