// Where a device keeps the token of its seat in a room between runs of the
// program: a file of the user's runtime folder, the page's session storage.
#pragma once

#include <string>

class SeatKeeper {
 public:
  virtual ~SeatKeeper() = default;
  // The token kept for the room at this address, or "".
  virtual std::string Load(const std::string& room) = 0;
  // Keeps the token for the room; an empty one forgets it.
  virtual void Store(const std::string& room, const std::string& token) = 0;
};
