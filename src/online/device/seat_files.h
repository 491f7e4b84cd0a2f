// A terminal's or a window's seat tokens, one file a room address in the
// user's runtime folder ($XDG_RUNTIME_DIR/gurdo/), readable by the user
// alone, so that the program started again takes its seat back. The
// program that holds the seat holds a lock on its file: another program of
// the same user joining the same room at once neither takes the token nor
// writes over it; the lock goes with the program, killed or not.
#pragma once

#include <string>

#include "online/device/seat_keeper.h"

class SeatFiles : public SeatKeeper {
 public:
  // `runtime_dir`: $XDG_RUNTIME_DIR; none kept when it is not a full path.
  explicit SeatFiles(const char* runtime_dir);
  ~SeatFiles();
  SeatFiles(const SeatFiles&) = delete;
  SeatFiles& operator=(const SeatFiles&) = delete;

  std::string Load(const std::string& room) override;
  void Store(const std::string& room, const std::string& token) override;

  // The file of the room's token, or "" when none is kept.
  std::string PathOf(const std::string& room) const;

 private:
  // The room's file opened and locked; false when another program has it.
  bool Hold(const std::string& room, bool create);

  std::string folder_;
  int held_ = -1;  // the file held, locked
};
