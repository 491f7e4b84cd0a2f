// Joining a room and playing it: the same steps and words on every device;
// the seat's token kept and given back, a lost connection made again.
#include "online/device/device_session.h"

#include <algorithm>
#include <utility>

#include "pc/clock/bios_clock.h"
#include "pc/text/shown_text.h"

namespace {

const char kLostText[] = "the connection to the relay was lost";

}  // namespace

bool DeviceSession::ReadAddress(const std::string& url, RoomAddress& address, std::string& error) {
  if (!ParseRoomAddress(url, address, error)) return false;
  if (address.code.empty()) {
    error = "the room's address has no code: ws://HOST:PORT/CODE";
    return false;
  }
  return true;
}

bool DeviceSession::Join(const RoomAddress& address, const std::optional<std::string>& own_settings,
                         StepRecorder* recorder, std::string& error) {
  address_ = address;
  room_ = RoomAddressText(address);
  if (!socket_.Open(address, error)) return false;
  const Clock::time_point give_up = Clock::now() + std::chrono::milliseconds(kWelcomeWaitMs);
  RelaySocket::Incoming incoming;
  if (!WaitForWelcome(give_up, incoming, error)) return false;
  // A seat held before in this room is taken back: the relay welcomes the
  // device again, to that seat if it still keeps it, and sends the log anew.
  const std::string token = seats_ != nullptr ? seats_->Load(room_) : std::string();
  if (!token.empty()) {
    socket_.Send(FormatDeviceMessage(DeviceMessage::Back(token)));
    welcome_.reset();
    if (!WaitForWelcome(give_up, incoming, error)) return false;
  }
  if (seats_ != nullptr) seats_->Store(room_, welcome_->token);
  // The host names the room's settings; every other device is welcomed
  // with them.
  if (welcome_->seat == 1) {
    settings_ = own_settings;
    socket_.Send(FormatDeviceMessage(DeviceMessage::Settings(settings_)));
  } else if (welcome_->settings.named) {
    settings_ = welcome_->settings.bytes;
  } else {
    error = "the relay named no settings for the room";
    return false;
  }
  if (recorder != nullptr) recorder->SetStartSettings(settings_);
  feed_.emplace(welcome_->start_count, welcome_->seat, static_cast<DeviceLink&>(*this));
  feed_->RunAhead(run_ahead_asked_);
  feed_->RecordTo(recorder);
  input_.emplace(*this, recorder, true);
  Hand(std::move(incoming));
  return true;
}

bool DeviceSession::WaitForWelcome(Clock::time_point give_up, RelaySocket::Incoming& incoming, std::string& error) {
  while (!LookForWelcome(incoming, welcome_)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Clock::now()).count();
    if (left <= 0) {
      error = "no answer from the relay";
      return false;
    }
    socket_.Wait(static_cast<int>(std::max<long long>(1, left)));
    RelaySocket::Incoming more = socket_.Take();
    for (std::string& line : more.lines) incoming.lines.push_back(std::move(line));
    incoming.ended = more.ended;
    incoming.why = more.why;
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
  return true;
}

bool DeviceSession::LookForWelcome(RelaySocket::Incoming& incoming, std::optional<RelayMessage>& welcome) {
  while (!incoming.lines.empty()) {
    RelayMessage message;
    std::string error;
    const bool found = ParseRelayMessage(incoming.lines.front(), message, error) &&
                       message.kind == RelayMessage::kWelcome;
    incoming.lines.pop_front();
    if (found) {
      welcome = std::move(message);
      return true;
    }
  }
  return incoming.ended != RelaySocket::Ended::kNo;
}

void DeviceSession::Hand(RelaySocket::Incoming incoming) {
  static const std::string again = FormatRelayMessage(RelayMessage::Again());
  for (const std::string& line : incoming.lines) {
    if (line == again && !asked_again_) {
      asked_again_ = true;
      feed_->ConnectionLost(start_again_ != nullptr ? "this device's game differs from the host's: it starts again"
                                                    : "this device's game differs from the host's");
    }
    feed_->Receive(line, static_cast<int64_t>(SteadyNs()));
  }
  if (incoming.ended == RelaySocket::Ended::kNo || link_ != Link::kOpen) return;
  // While the room plays, a seat other than the host's is kept for its
  // player: the connection is made again (the host's leaving stops the room).
  if (feed_->StopReason().empty() && Seat() > 1 && !welcome_->token.empty()) {
    link_ = Link::kRejoining;
    give_up_ = Clock::now() + std::chrono::seconds(kRejoinForSeconds);
    wait_ms_ = kFirstRejoinWaitMs;
    RejoinLater();
    return;
  }
  Lost(EndText(incoming));
}

void DeviceSession::RejoinLater() {
  trying_ = false;
  next_try_ = Clock::now() + std::chrono::milliseconds(wait_ms_);
  wait_ms_ = std::min(wait_ms_ * 2, kMostRejoinWaitMs);
}

void DeviceSession::Lost(const std::string& why) {
  link_ = Link::kEnded;
  feed_->ConnectionLost(why);
}

// A new connection, its welcome (the same room: the same clock), the token
// sent back and the seat's welcome; then what came with it goes to the feed,
// which plays on from the log where it was.
void DeviceSession::Rejoin() {
  if (!trying_) {
    const Clock::time_point now = Clock::now();
    if (now < next_try_) return;
    if (now >= give_up_) return Lost(kLostText);
    std::string error;
    if (!socket_.Open(address_, error)) return RejoinLater();
    trying_ = true;
    back_sent_ = false;
    rejoin_lines_ = {};
    rejoin_welcome_.reset();
  }
  RelaySocket::Incoming more = socket_.Take();
  for (std::string& line : more.lines) rejoin_lines_.lines.push_back(std::move(line));
  rejoin_lines_.ended = more.ended;
  if (!LookForWelcome(rejoin_lines_, rejoin_welcome_)) return;
  if (!rejoin_welcome_) return RejoinLater();
  const RelayMessage& welcome = *rejoin_welcome_;
  if (welcome.version != kRoomProtocolVersion || welcome.start_count != welcome_->start_count) return Lost(kLostText);
  if (back_sent_ && (!welcome.settings.named || welcome.settings.bytes != settings_)) return Lost(kLostText);
  if (!back_sent_) {
    socket_.Send(FormatDeviceMessage(DeviceMessage::Back(welcome_->token)));
    back_sent_ = true;
    rejoin_welcome_.reset();
    return Rejoin();
  }
  if (welcome.seat != Seat()) return Lost(kLostText);
  trying_ = false;
  link_ = Link::kOpen;
  feed_->ConnectionMadeAgain();
  Hand(std::move(rejoin_lines_));
}

std::string DeviceSession::EndText(const RelaySocket::Incoming& incoming) const {
  std::string text = welcome_                                           ? kLostText
                     : incoming.ended == RelaySocket::Ended::kClosed ? "the relay refused the room"
                                                                      : "the relay refused the room or cannot be reached";
  if (!incoming.why.empty()) text += " (" + ShownText(incoming.why) + ")";
  return text;
}

void DeviceSession::WatchScreen(const uint8_t* screen_memory) {
  if (feed_) feed_->WatchScreen(screen_memory);
}

std::string DeviceSession::StatusText() const { return feed_ ? RoomStatusText(State()) : std::string(); }

std::vector<std::string> DeviceSession::PanelLines() const {
  return feed_ ? RoomPanelLines(State(), links_) : std::vector<std::string>();
}

std::string DeviceSession::WindowTitle() const { return feed_ ? RoomWindowTitle(State()) : std::string(); }

RoomState DeviceSession::State() const {
  RoomState state = feed_->State();
  state.rejoining = link_ == Link::kRejoining;
  return state;
}

uint32_t DeviceSession::StartCount() const { return feed_->StartCount(); }

void DeviceSession::KeyTyped(std::string_view bytes) { feed_->KeyTyped(bytes); }

void DeviceSession::LookAtSocket() {
  if (link_ == Link::kOpen) {
    Hand(socket_.Take());
  } else if (link_ == Link::kRejoining) {
    Rejoin();
  }
}

// Under a rewinder the socket was looked at just before, at the idle point.
IdleStep DeviceSession::Take(const LiveMoment& moment) {
  if (!looked_at_idle_point_) LookAtSocket();
  looked_at_idle_point_ = false;
  return feed_->Take(moment);
}

void DeviceSession::AtIdlePoint(RealTimeMachine& machine) {
  LookAtSocket();
  looked_at_idle_point_ = true;
  feed_->AtIdlePoint(machine);
}

// The seat's token is forgotten once the run is over, unless the program
// starts again to take the seat back.
int DeviceSession::End(int exit_code) {
  const int code = feed_->End(exit_code);
  if (asked_again_ && start_again_ != nullptr) {
    start_again_();
  } else if (seats_ != nullptr) {
    seats_->Store(room_, std::string());
  }
  return code;
}
