// Joining a room and playing it: the same steps and words on every device.
#include "online/device/device_session.h"

#include <algorithm>
#include <chrono>
#include <utility>

bool DeviceSession::ReadAddress(const std::string& url, RoomAddress& address, std::string& error) {
  if (!ParseRoomAddress(url, address, error)) return false;
  if (address.code.empty()) {
    error = "the room's address has no code: ws://HOST:PORT/CODE";
    return false;
  }
  return true;
}

bool DeviceSession::Join(const RoomAddress& address, StepRecorder* recorder, std::string& error) {
  if (!socket_.Open(address, error)) return false;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point give_up = Clock::now() + std::chrono::milliseconds(kWelcomeWaitMs);
  RelaySocket::Incoming incoming = socket_.Take();
  while (!LookForWelcome(incoming)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Clock::now()).count();
    if (left <= 0) {
      error = "no answer from the relay";
      return false;
    }
    socket_.Wait(static_cast<int>(std::max<long long>(1, left)));
    incoming = socket_.Take();
  }
  if (!welcome_) {
    error = EndText(incoming);
    return false;
  }
  if (welcome_->version != kRoomProtocolVersion) {
    error = "the relay speaks room protocol " + std::to_string(welcome_->version) + ", this program " +
            std::to_string(kRoomProtocolVersion);
    return false;
  }
  feed_.emplace(welcome_->start_count, welcome_->seat, static_cast<DeviceLink&>(*this));
  input_.emplace(*this, recorder);
  Hand(std::move(incoming));
  return true;
}

bool DeviceSession::LookForWelcome(RelaySocket::Incoming& incoming) {
  while (!incoming.lines.empty()) {
    RelayMessage message;
    std::string error;
    const bool welcome = ParseRelayMessage(incoming.lines.front(), message, error) &&
                         message.kind == RelayMessage::kWelcome;
    incoming.lines.pop_front();
    if (welcome) {
      welcome_ = std::move(message);
      return true;
    }
  }
  return incoming.ended != RelaySocket::Ended::kNo;
}

void DeviceSession::Hand(RelaySocket::Incoming incoming) {
  for (const std::string& line : incoming.lines) feed_->Receive(line);
  if (incoming.ended != RelaySocket::Ended::kNo && !ended_) {
    ended_ = true;
    feed_->ConnectionLost(EndText(incoming));
  }
}

std::string DeviceSession::EndText(const RelaySocket::Incoming& incoming) const {
  std::string text = welcome_                                           ? "the connection to the relay was lost"
                     : incoming.ended == RelaySocket::Ended::kClosed ? "the relay refused the room"
                                                                      : "the relay refused the room or cannot be reached";
  if (!incoming.why.empty()) text += " (" + incoming.why + ")";
  return text;
}

void DeviceSession::WatchScreen(const uint8_t* screen_memory) {
  if (feed_) feed_->WatchScreen(screen_memory);
}

std::string DeviceSession::StatusText() const { return feed_ ? RoomStatusText(feed_->State()) : std::string(); }

std::string DeviceSession::WindowTitle() const { return feed_ ? RoomWindowTitle(feed_->State()) : std::string(); }

uint32_t DeviceSession::StartCount() const { return feed_->StartCount(); }

void DeviceSession::KeyTyped(std::string_view bytes) { feed_->KeyTyped(bytes); }

IdleStep DeviceSession::Take(const LiveMoment& moment) {
  if (!ended_) Hand(socket_.Take());
  return feed_->Take(moment);
}

int DeviceSession::End(int exit_code) { return feed_->End(exit_code); }
