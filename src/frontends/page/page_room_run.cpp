// The socket's callbacks hand each message to the room and wake the
// program; the feed's messages go out as text messages.
#include "frontends/page/page_room_run.h"

#include <emscripten/websocket.h>

#include <sys/stat.h>

#include <cstdio>

#include "frontends/page/page_calls.h"
#include "online/protocol/room_address.h"

namespace {

// How long the relay has to welcome the page.
constexpr double kWelcomeWaitMs = 10000;
constexpr double kWelcomePollMs = 50;

PageRoomRun* page_room_run = nullptr;

EM_BOOL OnMessage(int, const EmscriptenWebSocketMessageEvent* event, void* user) {
  if (!event->isText) {
    static_cast<PageRoomRun*>(user)->Closed("a binary message");
    return EM_TRUE;
  }
  // A text message's bytes end in a zero, counted in numBytes.
  uint32_t size = event->numBytes;
  while (size > 0 && event->data[size - 1] == 0) --size;
  static_cast<PageRoomRun*>(user)->Received(
      std::string_view(reinterpret_cast<const char*>(event->data), size));
  return EM_TRUE;
}

EM_BOOL OnClose(int, const EmscriptenWebSocketCloseEvent* event, void* user) {
  static_cast<PageRoomRun*>(user)->Closed(event->reason);
  return EM_TRUE;
}

EM_BOOL OnError(int, const EmscriptenWebSocketErrorEvent*, void* user) {
  static_cast<PageRoomRun*>(user)->Closed("");
  return EM_TRUE;
}

}  // namespace

bool PageRoomRun::Join(const std::string& url, std::string& error) {
  RoomAddress address;
  if (!ParseRoomAddress(url, address, error)) return false;
  if (address.code.empty()) {
    error = "the room's address has no code: ws://HOST:PORT/CODE";
    return false;
  }
  if (!emscripten_websocket_is_supported()) {
    error = "this browser has no WebSocket";
    return false;
  }
  EmscriptenWebSocketCreateAttributes attributes;
  emscripten_websocket_init_create_attributes(&attributes);
  const std::string text = RoomAddressText(address);
  attributes.url = text.c_str();
  attributes.protocols = "gurdo";
  attributes.createOnMainThread = EM_TRUE;
  socket_ = emscripten_websocket_new(&attributes);
  if (socket_ <= 0) {
    error = "cannot open a connection to " + text;
    return false;
  }
  page_room_run = this;
  emscripten_websocket_set_onmessage_callback(socket_, this, OnMessage);
  emscripten_websocket_set_onclose_callback(socket_, this, OnClose);
  emscripten_websocket_set_onerror_callback(socket_, this, OnError);
  PageShowRoom("Joining " + text + " ...");
  const double give_up_ms = PageNowMs() + kWelcomeWaitMs;
  while (!room_.Welcomed() && !room_.Gone() && PageNowMs() < give_up_ms) {
    PageSleepUntil(PageNowMs() + kWelcomePollMs);
  }
  if (!room_.Welcomed()) {
    error = room_.Gone() ? room_.GoneWhy() : "no answer from the relay";
    return false;
  }
  // The page's file system starts with a mask of 0777, which would leave
  // the log unreadable to the page itself.
  umask(022);
  std::string reason;
  recording_ = recorder_.Open(kLogPath, reason);
  if (!recording_) std::fprintf(stderr, "gurdo: the room's log cannot be kept: %s\n", reason.c_str());
  const RelayMessage& welcome = room_.Welcome();
  feed_ = std::make_unique<LiveFeed>(welcome.start_count, welcome.seat, room_);
  room_.Deliver(*feed_);
  input_.emplace(*feed_, recording_ ? &recorder_ : nullptr);
  ShowStatus();
  return true;
}

void PageRoomRun::WatchScreen(const uint8_t* screen_memory) {
  if (feed_) feed_->WatchScreen(screen_memory);
}

void PageRoomRun::Received(std::string_view text) {
  room_.Received(text);
  ShowStatus();
  PageWake();
}

void PageRoomRun::Closed(const std::string& why) {
  room_.Closed(why);
  ShowStatus();
  PageWake();
}

void PageRoomRun::SendText(const std::string& text) {
  if (socket_ > 0) emscripten_websocket_send_utf8_text(socket_, text.c_str());
}

// Only a change reaches the page.
void PageRoomRun::ShowStatus() {
  if (!feed_) return;
  std::string status = RoomStatusText(*feed_);
  if (status == shown_status_) return;
  shown_status_ = std::move(status);
  PageShowRoom(shown_status_);
}

std::string PageRoomLog() {
  if (page_room_run == nullptr) return std::string();
  // Plain stdio: file streams would bring the whole locale library into the page.
  std::FILE* file = std::fopen(PageRoomRun::kLogPath, "rb");
  if (file == nullptr) return std::string();
  std::string text;
  char block[4096];
  for (size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) text.append(block, got);
  std::fclose(file);
  return text;
}
