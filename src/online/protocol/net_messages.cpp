// The room's messages written and read: words split by single spaces, keys
// in key text, numbers in decimal (the hash in hexadecimal).
#include "online/protocol/net_messages.h"

#include <charconv>
#include <cstdio>
#include <string_view>
#include <utility>

#include "pc/clock/clock_text.h"
#include "pc/machine.h"
#include "pc/text/key_text.h"

namespace {

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t start = 0;
  for (;;) {
    const size_t space = text.find(' ', start);
    words.push_back(text.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  return words;
}

bool Number(std::string_view word, uint64_t& value, int base = 10) {
  if (word.empty() || word.size() > 20) return false;
  const auto [end, result] = std::from_chars(word.data(), word.data() + word.size(), value, base);
  return result == std::errc{} && end == word.data() + word.size();
}

// The bytes of exactly one key: one byte, or 0 and a scan code.
bool OneKey(std::string_view word, std::string& bytes) {
  std::string error;
  bytes.clear();
  if (word.empty() || !ParseKeyText(word, bytes, error)) return false;
  return bytes.size() == 1 ? bytes[0] != 0 : bytes.size() == 2 && bytes[0] == 0;
}

// A seat's aim or fire keys: one-byte keys, each once at most.
bool SeatKeyBytes(std::string_view word, std::string& bytes) {
  std::string error;
  bytes.clear();
  if (word.empty() || !ParseKeyText(word, bytes, error) || bytes.size() > 8) return false;
  for (const char byte : bytes) {
    if (byte == 0) return false;
  }
  return true;
}

}  // namespace

DeviceMessage DeviceMessage::Key(std::string key) { return {.kind = kKey, .key = std::move(key)}; }

DeviceMessage DeviceMessage::Game(std::vector<SeatKeys> seats) { return {.kind = kGame, .seats = std::move(seats)}; }

DeviceMessage DeviceMessage::Hash(uint64_t tick, uint64_t hash) { return {.kind = kHash, .tick = tick, .hash = hash}; }

DeviceMessage DeviceMessage::End(uint64_t tick, uint64_t taken_keys) {
  return {.kind = kEnd, .tick = tick, .taken_keys = taken_keys};
}

RelayMessage RelayMessage::Welcome(int seat, uint32_t start_count) {
  return {.kind = kWelcome, .seat = seat, .start_count = start_count};
}

RelayMessage RelayMessage::Tick(uint64_t tick, std::vector<std::string> keys) {
  return {.kind = kTick, .tick = tick, .keys = std::move(keys)};
}

RelayMessage RelayMessage::Holders(std::vector<std::string> holders) {
  return {.kind = kHolders, .holders = std::move(holders)};
}

RelayMessage RelayMessage::Stop(uint64_t tick, std::string reason) {
  return {.kind = kStop, .tick = tick, .reason = std::move(reason)};
}

std::string StartClockText(uint32_t start_count) {
  return ClockText(FirstTimeOfDayInTick(start_count));
}

bool ParseStartClock(std::string_view text, uint32_t& start_count) {
  TimeOfDay time{};
  if (!ParseClockText(text, time)) return false;
  start_count = TicksForTimeOfDay(time);
  return true;
}

std::string FormatDeviceMessage(const DeviceMessage& message) {
  switch (message.kind) {
    case DeviceMessage::kKey: return "key " + KeyText(message.key);
    case DeviceMessage::kGame: {
      std::string text = "game " + std::to_string(message.seats.size());
      for (const SeatKeys& seat : message.seats) text += " " + KeyText(seat.aim) + " " + KeyText(seat.fire);
      return text;
    }
    case DeviceMessage::kHash: {
      char hash[20];
      std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(message.hash));
      return "hash " + std::to_string(message.tick) + " " + hash;
    }
    case DeviceMessage::kEnd:
      return "end " + std::to_string(message.tick) + " " + std::to_string(message.taken_keys);
  }
  return {};
}

std::string FormatRelayMessage(const RelayMessage& message) {
  switch (message.kind) {
    case RelayMessage::kWelcome:
      return "welcome " + std::to_string(message.version) + " " + (message.seat == 0 ? std::string("watch") : std::to_string(message.seat)) + " " +
             StartClockText(message.start_count);
    case RelayMessage::kTick: {
      std::string text = "tick " + std::to_string(message.tick);
      for (const std::string& key : message.keys) text += " " + KeyText(key);
      return text;
    }
    case RelayMessage::kHolders: {
      std::string text = "holders";
      for (const std::string& holder : message.holders) text += " " + (holder.empty() ? std::string("-") : holder);
      return text;
    }
    case RelayMessage::kStop: return "stop " + std::to_string(message.tick) + " " + message.reason;
  }
  return {};
}

bool ParseDeviceMessage(const std::string& text, DeviceMessage& message, std::string& error) {
  message = DeviceMessage{};
  error = "not a message of the room";
  if (text.size() > kMaxMessageBytes) return false;
  const std::vector<std::string_view> words = Words(text);
  if (words[0] == "key" && words.size() == 2) {
    message.kind = DeviceMessage::kKey;
    return OneKey(words[1], message.key);
  }
  if (words[0] == "game" && words.size() >= 2) {
    uint64_t count = 0;
    if (!Number(words[1], count) || count > kRoomSeats || words.size() != 2 + 2 * count) return false;
    message.kind = DeviceMessage::kGame;
    message.seats.resize(static_cast<size_t>(count));
    for (size_t seat = 0; seat < count; ++seat) {
      if (!SeatKeyBytes(words[2 + 2 * seat], message.seats[seat].aim) ||
          !SeatKeyBytes(words[3 + 2 * seat], message.seats[seat].fire)) {
        return false;
      }
    }
    return true;
  }
  if (words[0] == "hash" && words.size() == 3) {
    message.kind = DeviceMessage::kHash;
    return Number(words[1], message.tick) && words[2].size() == 16 && Number(words[2], message.hash, 16);
  }
  if (words[0] == "end" && words.size() == 3) {
    message.kind = DeviceMessage::kEnd;
    return Number(words[1], message.tick) && Number(words[2], message.taken_keys);
  }
  return false;
}

bool ParseRelayMessage(const std::string& text, RelayMessage& message, std::string& error) {
  message = RelayMessage{};
  error = "not a message of the relay";
  if (text.size() > kMaxMessageBytes * 4) return false;
  const std::vector<std::string_view> words = Words(text);
  if (words[0] == "welcome" && words.size() >= 3) {
    message.kind = RelayMessage::kWelcome;
    if (words.size() == 3) {
      message.version = 1;  // before the version word
      return true;
    }
    uint64_t version = 0;
    if (!Number(words[1], version) || version == 0 || version > 1000000) return false;
    message.version = static_cast<int>(version);
    if (message.version != kRoomProtocolVersion) return true;  // the rest is that version's
    uint64_t seat = 0;
    if (words.size() != 4) return false;
    if (words[2] != "watch" && (!Number(words[2], seat) || seat < 1 || seat > kRoomSeats)) return false;
    message.seat = static_cast<int>(seat);
    return ParseStartClock(words[3], message.start_count);
  }
  if (words[0] == "tick" && words.size() >= 2) {
    message.kind = RelayMessage::kTick;
    if (!Number(words[1], message.tick) || message.tick == 0) return false;
    for (size_t i = 2; i < words.size(); ++i) {
      std::string key;
      if (!OneKey(words[i], key)) return false;
      message.keys.push_back(key);
    }
    return true;
  }
  if (words[0] == "holders" && words.size() == 1 + kRoomSeats) {
    message.kind = RelayMessage::kHolders;
    for (size_t i = 1; i < words.size(); ++i) {
      if (words[i].empty()) return false;
      message.holders.emplace_back(words[i] == "-" ? std::string_view() : words[i]);
    }
    return true;
  }
  if (words[0] == "stop" && words.size() >= 3) {
    message.kind = RelayMessage::kStop;
    if (!Number(words[1], message.tick)) return false;
    message.reason = std::string(text.substr(text.find(' ', 5) + 1));
    return true;
  }
  return false;
}
