// The messages between a relay and the devices of a game room: small text
// messages of one line, words split by single spaces, keys written as
// gurdo-sim's `type` lines write them (key_text.h), which have no spaces.
//
// Relay to device:
//   welcome V SEAT HH:MM:SS.hh TOKEN SETTINGS
//                              the room protocol's version V, your seat (1
//                              to 4, or `watch`), the time of day the
//                              room's clock started at, the seat's
//                              token (`-` watching): a secret that takes
//                              the seat back on another connection, and
//                              the room's settings record, the host's, as
//                              a recording's `settings` line writes it
//                              (`-` in the host's own welcome: the host
//                              names them); every device but the host's
//                              runs its program on that record
//   tick T [KEY ...]           tick T's bundle: the clock moves on to tick
//                              T, then these keys enter the keyboard buffer
//                              one at a time; ticks before T not sent had
//                              no keys
//   holders H1 H2 H3 H4        who holds each seat (an address, `-` for a
//                              free seat, `away` for one kept for a player
//                              whose device dropped)
//   again                      this device's screen differed from the
//                              host's: start the program again and take
//                              the seat back, to be sent the log anew
//   stop T WORDS...            the game stops after tick T, and why
//   placed T                   this device's oldest key not yet answered
//                              went into tick T's bundle (0: it was
//                              dropped); every key is answered once, in
//                              the order they were sent
//   pong N T                   the answer to `ping N`, sent at once; T is
//                              the tick the relay's clock is at
// Device to relay:
//   key KEY                    one key typed on the device, for the
//                              earliest bundle not sent yet
//   key T KEY                  one key typed in tick T of a device that
//                              runs ahead: into tick T's bundle if it has
//                              not been sent, else the earliest not sent
//   game N [AIM FIRE] x N      the host's game scene: N seats and each
//                              seat's aim and fire keys; `game 0` outside
//                              a game
//   hash T HEX                 the hash of the screen memory after tick T
//   end T N                    the host's program ended in tick T, having
//                              taken N of that tick's keys
//   back TOKEN                 the seat of that token is taken back: the
//                              relay answers with a welcome (the seat's, or
//                              what the connection had when the token
//                              holds none) and the log from its start
//   settings HEX|none          the host's settings file's record, once,
//                              as soon as it is welcomed: the room's; the
//                              relay welcomes the other devices only once
//                              it has it
//   ping N                     asks for a `pong N` at once, to time the
//                              round trip
//   pace keyed T               this device's program waits for keys alone:
//                              send it only ticks with keys and every
//                              kQuietTickEvery-th tick (the others had no
//                              keys), unless a tick with keys went out after
//                              tick T; every device is sent every tick again
//                              from any tick with keys on
//   pace every                 send this device every tick again
//
// The version: the relay speaks first, and the word after `welcome` is the
// version in every version of the protocol, so that a device reads it from
// a relay of any version and leaves at once when it is not its own. The
// device sends no version: a relay that does not speak its version is
// left before it is sent anything. A welcome of three words is the
// protocol's first, which had no version word: version 1.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/text/settings_text.h"

// The version of the messages above.
inline constexpr int kRoomProtocolVersion = 5;
// A message is at most this long; a longer one closes the connection.
inline constexpr size_t kMaxMessageBytes = 512;
// A line of the relay is at most this long: a tick carries the keys of
// every seat.
inline constexpr size_t kMaxRelayLineBytes = 4 * kMaxMessageBytes;
// The seats of a room: the host's is seat 1.
inline constexpr int kRoomSeats = 4;
// Every device sends a hash of its screen memory after every tick that is
// a multiple of this.
inline constexpr uint64_t kHashEveryTicks = 18;
// A device whose program waits for keys alone is sent a tick without keys
// this often (five seconds), a multiple of kHashEveryTicks.
inline constexpr uint64_t kQuietTickEvery = 5 * kHashEveryTicks;
// The most keys a seat puts into one bundle, and the most keys a room's
// game has in all (the room stops past it): with the seats, the most any
// bundle and any room's history can hold.
inline constexpr int kSeatKeysPerTick = 4;
inline constexpr size_t kRoomKeys = 1000000;
// A key stamped further ahead of the relay's clock than this goes into the
// earliest bundle not sent: no device runs so far ahead (two seconds).
inline constexpr uint64_t kMostLeadTicks = 36;
// A seat's token: 128 random bits in hexadecimal.
inline constexpr size_t kSeatTokenChars = 32;
// A seat whose device dropped is kept for its player so long.
inline constexpr uint64_t kSeatKeptSeconds = 120;

struct SeatKeys {
  std::string aim;   // key bytes, one byte a key
  std::string fire;
};

struct DeviceMessage {
  enum Kind { kKey, kGame, kHash, kEnd, kBack, kSettings, kPing, kPace };
  Kind kind = kKey;
  std::string key{};              // kKey: the bytes of one key
  std::vector<SeatKeys> seats{};  // kGame: empty outside a game
  uint64_t tick = 0;              // kHash, kEnd, kPace; kKey: its tick, 0 for none; kPing: its number
  bool keyed = false;             // kPace: ticks with keys only
  uint64_t hash = 0;              // kHash
  uint64_t taken_keys = 0;        // kEnd
  std::string token{};            // kBack
  std::optional<std::string> settings{};  // kSettings: the record, nullopt for no file

  // Each message by name, as its sender makes it.
  static DeviceMessage Key(std::string key, uint64_t tick = 0);
  static DeviceMessage Ping(uint64_t number);
  static DeviceMessage Pace(bool keyed, uint64_t tick = 0);
  static DeviceMessage Game(std::vector<SeatKeys> seats);
  static DeviceMessage Hash(uint64_t tick, uint64_t hash);
  static DeviceMessage End(uint64_t tick, uint64_t taken_keys);
  static DeviceMessage Back(std::string token);
  static DeviceMessage Settings(std::optional<std::string> settings);
};

struct RelayMessage {
  enum Kind { kWelcome, kTick, kHolders, kStop, kAgain, kPlaced, kPong };
  Kind kind = kTick;
  int version = kRoomProtocolVersion;  // kWelcome: another one has nothing more read
  int seat = 0;                        // kWelcome: 1 to 4, 0 to watch
  uint32_t start_count = 0;            // kWelcome: the BIOS count at the start
  std::string token{};                 // kWelcome: the seat's, empty watching
  StartSettings settings{};            // kWelcome: the room's, not named in the host's own
  uint64_t tick = 0;                   // kTick, kStop, kPlaced, kPong
  uint64_t number = 0;                 // kPong: the ping's
  std::vector<std::string> keys{};     // kTick: each the bytes of one key
  std::vector<std::string> holders{};  // kHolders: kRoomSeats, empty when free
  std::vector<bool> away{};            // kHolders: kRoomSeats, true for a seat kept for its player
  std::string reason{};                // kStop

  // Each message by name, as its sender makes it; a welcome of this version.
  static RelayMessage Welcome(int seat, uint32_t start_count, std::string token = {}, StartSettings settings = {});
  static RelayMessage Tick(uint64_t tick, std::vector<std::string> keys = {});
  // An away seat's holder is not sent.
  static RelayMessage Holders(std::vector<std::string> holders, std::vector<bool> away = {});
  static RelayMessage Stop(uint64_t tick, std::string reason);
  static RelayMessage Again();
  static RelayMessage Placed(uint64_t tick);
  static RelayMessage Pong(uint64_t number, uint64_t tick);
};

std::string FormatDeviceMessage(const DeviceMessage& message);
std::string FormatRelayMessage(const RelayMessage& message);

// False, with the reason, for a message that is not one of the above.
bool ParseDeviceMessage(const std::string& text, DeviceMessage& message, std::string& error);
bool ParseRelayMessage(const std::string& text, RelayMessage& message, std::string& error);

// The time of day a welcome names, for a BIOS count, and back.
std::string StartClockText(uint32_t start_count);
bool ParseStartClock(std::string_view text, uint32_t& start_count);
