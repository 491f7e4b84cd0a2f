// The settings file kept in the page's storage: the file's bytes as one text
// of hex digits, placed in the file system before the program starts and
// copied back whenever the program has changed the file. A page joined to a
// room plays on the room's record instead, and stores nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Two lower-case hex digits a byte.
std::string StorageTextForBytes(std::string_view bytes);

// The bytes of a stored text: its leading whole pairs of hex digits, up to
// the first character that is not one (or a last digit without its pair):
// a damaged text gives a damaged file, of the bytes before the damage.
std::string BytesForStorageText(std::string_view text);

class SettingsMirror {
 public:
  explicit SettingsMirror(std::string path) : path_(std::move(path)) {}

  // Before the program runs: the stored text (nullopt when the page has
  // none) becomes the file, which the program then reads by the file's
  // own rules, whether it is whole, short or damaged.
  void PlaceFile(const std::optional<std::string>& stored_text);
  // Before the program runs, in a room the page does not host: the room's
  // record (nullopt: no file) becomes the file, and nothing the program
  // writes to it is ever stored.
  void PlaceRoomFile(const std::optional<std::string>& bytes);

  // At each idle point: the text to store when the file differs from what
  // was placed or last stored, else nullopt. A missing file stores nothing.
  std::optional<std::string> TextToStore();

 private:
  void PlaceBytes(const std::optional<std::string>& bytes);

  std::string path_;
  bool storing_ = true;
  std::optional<std::string> stored_bytes_;  // nullopt: nothing stored yet
};
