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

// The result has at least one word, so callers may read words[0] even for an empty text. Two
// spaces in a row give an empty word between them, which the parsers' word counts and checks then
// meet. The words are views into text, which must outlive them.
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
  // Twenty characters are enough for the largest 64-bit number; a longer word is refused even if
  // it only has leading zeros.
  if (word.empty() || word.size() > 20) return false;
  const auto [end, result] = std::from_chars(word.data(), word.data() + word.size(), value, base);
  // from_chars reports overflow as an error, and the end must be reached, so "12x" is refused. It
  // still leaves 12 in value: after a false, value means nothing.
  return result == std::errc{} && end == word.data() + word.size();
}

// The bytes of exactly one key: one byte, or 0 and a scan code.
bool OneKey(std::string_view word, std::string& bytes) {
  std::string error;
  bytes.clear();
  if (word.empty() || !ParseKeyText(word, bytes, error)) return false;
  // A lone zero byte is refused, being only the first half of a two-byte key; two ordinary keys in
  // one word are refused as well.
  return bytes.size() == 1 ? bytes[0] != 0 : bytes.size() == 2 && bytes[0] == 0;
}

// A seat's aim or fire keys: one-byte keys, each once at most.
bool SeatKeyBytes(std::string_view word, std::string& bytes) {
  std::string error;
  bytes.clear();
  // The limit of 8 counts the decoded key bytes, not the characters of the word, which may be
  // longer through escapes.
  if (word.empty() || !ParseKeyText(word, bytes, error) || bytes.size() > 8) return false;
  for (const char byte : bytes) {
    // A zero byte would begin a two-byte key, while here each byte stands for a whole key.
    if (byte == 0) return false;
  }
  return true;
}

// A seat's token: kSeatTokenChars hexadecimal digits, lower case.
bool SeatToken(std::string_view word) {
  if (word.size() != kSeatTokenChars) return false;
  for (const char c : word) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

DeviceMessage DeviceMessage::Key(std::string key, uint64_t tick) {
  // The makers name only the fields their kind uses; the rest keep the defaults of the struct.
  // Designated initializers must follow the order in which the fields are declared, so moving a
  // field in the struct means moving it here too.
  return {.kind = kKey, .key = std::move(key), .tick = tick};
}

DeviceMessage DeviceMessage::Ping(uint64_t number) { return {.kind = kPing, .tick = number}; }

DeviceMessage DeviceMessage::Pace(bool keyed, uint64_t tick) {
  // The tick has no meaning without keyed and is not written then, so it is cleared.
  return {.kind = kPace, .tick = keyed ? tick : 0, .keyed = keyed};
}

DeviceMessage DeviceMessage::Game(std::vector<SeatKeys> seats) { return {.kind = kGame, .seats = std::move(seats)}; }

DeviceMessage DeviceMessage::Hash(uint64_t tick, uint64_t hash) { return {.kind = kHash, .tick = tick, .hash = hash}; }

DeviceMessage DeviceMessage::End(uint64_t tick, uint64_t taken_keys) {
  return {.kind = kEnd, .tick = tick, .taken_keys = taken_keys};
}

DeviceMessage DeviceMessage::Back(std::string token) { return {.kind = kBack, .token = std::move(token)}; }

DeviceMessage DeviceMessage::Settings(std::optional<std::string> settings) {
  return {.kind = kSettings, .settings = std::move(settings)};
}

RelayMessage RelayMessage::Welcome(int seat, uint32_t start_count, std::string token, StartSettings settings) {
  return {.kind = kWelcome, .seat = seat, .start_count = start_count, .token = std::move(token), .settings = std::move(settings)};
}

RelayMessage RelayMessage::Tick(uint64_t tick, std::vector<std::string> keys) {
  return {.kind = kTick, .tick = tick, .keys = std::move(keys)};
}

RelayMessage RelayMessage::Holders(std::vector<std::string> holders, std::vector<bool> away) {
  // The sizes are matched before holders is moved from. A short or empty away is filled up with
  // false, so leaving it out marks no seat as away.
  away.resize(holders.size());
  return {.kind = kHolders, .holders = std::move(holders), .away = std::move(away)};
}

RelayMessage RelayMessage::Stop(uint64_t tick, std::string reason) {
  return {.kind = kStop, .tick = tick, .reason = std::move(reason)};
}

RelayMessage RelayMessage::Again() { return {.kind = kAgain}; }

RelayMessage RelayMessage::Placed(uint64_t tick) { return {.kind = kPlaced, .tick = tick}; }

RelayMessage RelayMessage::Pong(uint64_t number, uint64_t tick) { return {.kind = kPong, .tick = tick, .number = number}; }

std::string StartClockText(uint32_t start_count) {
  return ClockText(FirstTimeOfDayInTick(start_count));
}

bool ParseStartClock(std::string_view text, uint32_t& start_count) {
  TimeOfDay time{};
  if (!ParseClockText(text, time)) return false;
  // start_count is written only once the text has parsed; on failure the caller's value stays.
  start_count = TicksForTimeOfDay(time);
  return true;
}

std::string FormatDeviceMessage(const DeviceMessage& message) {
  switch (message.kind) {
    case DeviceMessage::kKey:
      // Tick 0 stands for no tick and chooses the two-word form. The parser refuses a written 0,
      // so the two forms cannot be confused.
      return message.tick == 0 ? "key " + KeyText(message.key)
                               : "key " + std::to_string(message.tick) + " " + KeyText(message.key);
    case DeviceMessage::kPing: return "ping " + std::to_string(message.tick);
    case DeviceMessage::kPace: return message.keyed ? "pace keyed " + std::to_string(message.tick) : "pace every";
    case DeviceMessage::kGame: {
      std::string text = "game " + std::to_string(message.seats.size());
      for (const SeatKeys& seat : message.seats) text += " " + KeyText(seat.aim) + " " + KeyText(seat.fire);
      return text;
    }
    case DeviceMessage::kHash: {
      char hash[20];
      // The zeros in front matter, as the parser wants exactly 16 digits: a hash of 255 goes out
      // as 00000000000000ff. With the closing zero byte that takes 17 of the 20 bytes.
      std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(message.hash));
      return "hash " + std::to_string(message.tick) + " " + hash;
    }
    case DeviceMessage::kEnd:
      return "end " + std::to_string(message.tick) + " " + std::to_string(message.taken_keys);
    case DeviceMessage::kBack: return "back " + message.token;
    case DeviceMessage::kSettings: return "settings " + StartSettingsText(message.settings);
  }
  // Reached only with a kind outside the enum; each named kind returns above.
  return {};
}

std::string FormatRelayMessage(const RelayMessage& message) {
  switch (message.kind) {
    case RelayMessage::kWelcome:
      // Each value left out is written as a word of its own, "watch" or "-", so that a welcome
      // keeps the six words the parser counts. Whether the settings are named is asked first,
      // because a named record may itself be empty, for a host without a settings file.
      return "welcome " + std::to_string(message.version) + " " + (message.seat == 0 ? std::string("watch") : std::to_string(message.seat)) + " " +
             StartClockText(message.start_count) + " " + (message.token.empty() ? std::string("-") : message.token) + " " +
             (message.settings.named ? StartSettingsText(message.settings.bytes) : std::string("-"));
    case RelayMessage::kTick: {
      std::string text = "tick " + std::to_string(message.tick);
      for (const std::string& key : message.keys) text += " " + KeyText(key);
      return text;
    }
    case RelayMessage::kHolders: {
      std::string text = "holders";
      for (size_t seat = 0; seat < message.holders.size(); ++seat) {
        const std::string& holder = message.holders[seat];
        // Away wins over the holder, whose name is then left out. A seat beyond the end of away
        // counts as not away.
        text += seat < message.away.size() && message.away[seat] ? " away" : " " + (holder.empty() ? std::string("-") : holder);
      }
      return text;
    }
    // The reason comes last because it may hold spaces.
    case RelayMessage::kStop: return "stop " + std::to_string(message.tick) + " " + message.reason;
    case RelayMessage::kAgain: return "again";
    case RelayMessage::kPlaced: return "placed " + std::to_string(message.tick);
    case RelayMessage::kPong: return "pong " + std::to_string(message.number) + " " + std::to_string(message.tick);
  }
  return {};
}

bool ParseDeviceMessage(const std::string& text, DeviceMessage& message, std::string& error) {
  // The message starts from its defaults, so nothing of an earlier parse remains. The error is set
  // up front for every return of false below; it is also there after a success, so only the result
  // tells. After a false the message may be partly filled in.
  message = DeviceMessage{};
  error = "not a message of the room";
  if (text.size() > kMaxMessageBytes) return false;
  const std::vector<std::string_view> words = Words(text);
  if (words[0] == "key" && words.size() == 2) {
    message.kind = DeviceMessage::kKey;
    return OneKey(words[1], message.key);
  }
  if (words[0] == "key" && words.size() == 3) {
    message.kind = DeviceMessage::kKey;
    // A stamp of 0 is refused, since in the parsed message 0 means that the key came without a
    // tick.
    return Number(words[1], message.tick) && message.tick > 0 && OneKey(words[2], message.key);
  }
  if (words[0] == "ping" && words.size() == 2) {
    message.kind = DeviceMessage::kPing;
    return Number(words[1], message.tick);
  }
  if (words[0] == "pace" && words.size() == 3 && words[1] == "keyed") {
    message.kind = DeviceMessage::kPace;
    message.keyed = true;
    return Number(words[2], message.tick);
  }
  if (words[0] == "pace" && words.size() == 2 && words[1] == "every") {
    message.kind = DeviceMessage::kPace;
    return true;
  }
  if (words[0] == "game" && words.size() >= 2) {
    uint64_t count = 0;
    // The count is held to kRoomSeats before it is multiplied or used to size seats, so a huge
    // number can neither overflow nor allocate. "game 2" needs 2 + 2 * 2 = 6 words; "game 0" needs
    // just its two and leaves seats empty.
    if (!Number(words[1], count) || count > kRoomSeats || words.size() != 2 + 2 * count) return false;
    message.kind = DeviceMessage::kGame;
    message.seats.resize(static_cast<size_t>(count));
    for (size_t seat = 0; seat < count; ++seat) {
      // Seat index 0 reads words 2 and 3, index 1 reads words 4 and 5.
      if (!SeatKeyBytes(words[2 + 2 * seat], message.seats[seat].aim) ||
          !SeatKeyBytes(words[3 + 2 * seat], message.seats[seat].fire)) {
        return false;
      }
    }
    return true;
  }
  if (words[0] == "hash" && words.size() == 3) {
    message.kind = DeviceMessage::kHash;
    // Number alone would take a shorter hash; the length check holds it to the padded form that
    // FormatDeviceMessage writes.
    return Number(words[1], message.tick) && words[2].size() == 16 && Number(words[2], message.hash, 16);
  }
  if (words[0] == "end" && words.size() == 3) {
    message.kind = DeviceMessage::kEnd;
    return Number(words[1], message.tick) && Number(words[2], message.taken_keys);
  }
  if (words[0] == "back" && words.size() == 2) {
    message.kind = DeviceMessage::kBack;
    message.token = std::string(words[1]);
    return SeatToken(words[1]);
  }
  if (words[0] == "settings" && words.size() == 2) {
    message.kind = DeviceMessage::kSettings;
    return ParseStartSettingsText(words[1], message.settings);
  }
  return false;
}

bool ParseRelayMessage(const std::string& text, RelayMessage& message, std::string& error) {
  message = RelayMessage{};
  error = "not a message of the relay";
  if (text.size() > kMaxRelayLineBytes) return false;
  const std::vector<std::string_view> words = Words(text);
  if (words[0] == "welcome" && words.size() >= 3) {
    message.kind = RelayMessage::kWelcome;
    if (words.size() == 3) {
      message.version = 1;  // before the version word
      return true;
    }
    uint64_t version = 0;
    // The upper bound keeps the cast to int below in range.
    if (!Number(words[1], version) || version == 0 || version > 1000000) return false;
    message.version = static_cast<int>(version);
    // True here means only that the version was read: seat, clock, token and settings still have
    // their defaults. A caller must compare the version before it uses them; the same holds for
    // the three-word welcome above.
    if (message.version != kRoomProtocolVersion) return true;  // the rest is that version's
    uint64_t seat = 0;
    if (words.size() != 6) return false;
    // "watch" leaves seat at 0, and a written 0 is refused, so 0 has just the one meaning.
    if (words[2] != "watch" && (!Number(words[2], seat) || seat < 1 || seat > kRoomSeats)) return false;
    message.seat = static_cast<int>(seat);
    if (words[4] != "-") {
      if (!SeatToken(words[4])) return false;
      message.token = std::string(words[4]);
    }
    if (words[5] != "-") {
      if (!ParseStartSettingsText(words[5], message.settings.bytes)) return false;
      // named tells a record that was sent from the "-" of the host's own welcome, for which bytes
      // is left as it was.
      message.settings.named = true;
    }
    return ParseStartClock(words[3], message.start_count);
  }
  if (words[0] == "tick" && words.size() >= 2) {
    message.kind = RelayMessage::kTick;
    if (!Number(words[1], message.tick) || message.tick == 0) return false;
    for (size_t i = 2; i < words.size(); ++i) {
      std::string key;
      // One bad key refuses the whole tick, rather than passing on a bundle with a key missing.
      if (!OneKey(words[i], key)) return false;
      message.keys.push_back(key);
    }
    // Keys may be spelled shorter than their own spelling (raw bytes for
    // escapes): a tick whose own line would be too long is no message.
    return FormatRelayMessage(message).size() <= kMaxRelayLineBytes;
  }
  if (words[0] == "holders" && words.size() == 1 + kRoomSeats) {
    message.kind = RelayMessage::kHolders;
    for (size_t i = 1; i < words.size(); ++i) {
      if (words[i].empty()) return false;
      const bool away = words[i] == "away";
      message.away.push_back(away);
      // Free and away seats both get an empty holder, and only away tells them apart: "holders a -
      // away -" gives the holders "a" and three empty ones, with away true for the third seat
      // alone.
      message.holders.emplace_back(words[i] == "-" || away ? std::string_view() : words[i]);
    }
    return true;
  }
  if (words[0] == "placed" && words.size() == 2) {
    message.kind = RelayMessage::kPlaced;
    // Unlike a tick's own number, 0 is accepted here: it says that the key was dropped.
    return Number(words[1], message.tick);
  }
  if (words[0] == "pong" && words.size() == 3) {
    message.kind = RelayMessage::kPong;
    return Number(words[1], message.number) && Number(words[2], message.tick);
  }
  if (words[0] == "again" && words.size() == 1) {
    message.kind = RelayMessage::kAgain;
    return true;
  }
  if (words[0] == "stop" && words.size() >= 3) {
    message.kind = RelayMessage::kStop;
    if (!Number(words[1], message.tick)) return false;
    // The reason is cut from the text itself, so its spaces stay as sent. Position 5 is just past
    // "stop ", so the search finds the space after the tick: in "stop 12 game over" that is
    // position 7, and the reason starts at 8. The three words checked above ensure that this space
    // exists.
    message.reason = std::string(text.substr(text.find(' ', 5) + 1));
    return true;
  }
  return false;
}
