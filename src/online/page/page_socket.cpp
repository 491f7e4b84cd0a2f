// The socket's callbacks queue each message and wake the program; the
// session's lines go out as text messages.
#include "online/page/page_socket.h"

#include <emscripten/websocket.h>

namespace {

EM_BOOL OnMessage(int, const EmscriptenWebSocketMessageEvent* event, void* user) {
  if (!event->isText) {
    static_cast<PageSocket*>(user)->Closed("a binary message");
    return EM_TRUE;
  }
  // A text message's bytes end in a zero, counted in numBytes.
  uint32_t size = event->numBytes;
  while (size > 0 && event->data[size - 1] == 0) --size;
  static_cast<PageSocket*>(user)->Received(std::string_view(reinterpret_cast<const char*>(event->data), size));
  return EM_TRUE;
}

EM_BOOL OnClose(int, const EmscriptenWebSocketCloseEvent* event, void* user) {
  static_cast<PageSocket*>(user)->Closed(event->reason);
  return EM_TRUE;
}

EM_BOOL OnError(int, const EmscriptenWebSocketErrorEvent*, void* user) {
  static_cast<PageSocket*>(user)->Closed("");
  return EM_TRUE;
}

}  // namespace

bool PageSocket::Open(const RoomAddress& address, std::string& error) {
  if (!emscripten_websocket_is_supported()) {
    error = "this browser has no WebSocket";
    return false;
  }
  // A connection made again: the one before is let go first.
  if (socket_ > 0) {
    emscripten_websocket_close(socket_, 1000, "");
    emscripten_websocket_delete(socket_);
    socket_ = 0;
  }
  arrived_ = {};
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
  emscripten_websocket_set_onmessage_callback(socket_, this, OnMessage);
  emscripten_websocket_set_onclose_callback(socket_, this, OnClose);
  emscripten_websocket_set_onerror_callback(socket_, this, OnError);
  return true;
}

void PageSocket::Send(const std::string& line) {
  if (socket_ > 0 && arrived_.ended == Ended::kNo) emscripten_websocket_send_utf8_text(socket_, line.c_str());
}

RelaySocket::Incoming PageSocket::Take() { return arrived_.TakeLines(); }

void PageSocket::Wait(int most_ms) {
  if (!arrived_.lines.empty() || arrived_.ended != Ended::kNo) return;
  turns_.sleep_until(turns_.now_ms() + most_ms);
}

void PageSocket::Received(std::string_view text) {
  if (arrived_.ended != Ended::kNo) return;
  arrived_.lines.emplace_back(text);
  turns_.wake();
}

// The page cannot tell a refusal from a relay out of reach.
void PageSocket::Closed(const std::string& why) {
  if (arrived_.ended != Ended::kNo) return;
  arrived_.ended = Ended::kUnreachable;
  arrived_.why = why;
  turns_.wake();
}
