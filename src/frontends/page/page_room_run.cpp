// The page's join: the room's address, the log opened, the session joined.
#include "frontends/page/page_room_run.h"

#include <sys/stat.h>

#include <cstdio>

#include "frontends/page/page_calls.h"
#include "online/protocol/room_address.h"

namespace {

bool joined = false;

}  // namespace

std::string PageSeats::Load(const std::string& /*room*/) { return PageSeatToken(); }

void PageSeats::Store(const std::string& /*room*/, const std::string& token) { PageStoreSeatToken(token); }

PageRoomRun::PageRoomRun() : socket_({PageNowMs, PageSleepUntil, PageWake}) { session_.OnStartAgain(PageStartAgain); }

bool PageRoomRun::Join(const std::string& url, const std::optional<std::string>& own_settings, std::string& error) {
  RoomAddress address;
  if (!DeviceSession::ReadAddress(url, address, error)) return false;
  PageShowRoom("Joining " + RoomAddressText(address) + " ...");
  // The page's file system starts with a mask of 0777, which would leave
  // the log unreadable to the page itself.
  umask(022);
  std::string reason;
  const bool recording = recorder_.Open(kLogPath, reason);
  if (!recording) std::fprintf(stderr, "gurdo: the room's log cannot be kept: %s\n", reason.c_str());
  if (!session_.Join(address, own_settings, recording ? &recorder_ : nullptr, error)) return false;
  joined = true;
  return true;
}

std::string PageRoomLog() {
  if (!joined) return std::string();
  // Plain stdio: file streams would bring the whole locale library into the page.
  std::FILE* file = std::fopen(PageRoomRun::kLogPath, "rb");
  if (file == nullptr) return std::string();
  std::string text;
  char block[4096];
  for (size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) text.append(block, got);
  std::fclose(file);
  return text;
}
