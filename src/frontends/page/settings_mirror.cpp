// The settings file read and written whole; the program's own file code
// does the rest, with every rule of the record.
#include "frontends/page/settings_mirror.h"

#include <cstdio>

namespace {

// Carries the settings file between the file system and the page's stored hex text. PlaceFile or
// PlaceRoomFile sets storing_ and has PlaceBytes write the file; TextToStore later reads it back
// and compares it with stored_bytes_, the content the page is known to hold. The placing has to
// come before the program first reads its settings.
constexpr char kHexDigits[] = "0123456789abcdef";

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::string bytes;
  char buffer[256];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, count);
  // fread gives 0 both at the end and on an error, so only ferror tells a whole file from a cut
  // one.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return std::nullopt;
  return bytes;
}

}  // namespace

std::string StorageTextForBytes(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // A plain char may be negative, and shifting it would give an index outside the digits; as
    // unsigned, 0xE9 gives "e9".
    const auto byte = static_cast<unsigned char>(c);
    text += kHexDigits[byte >> 4];
    text += kHexDigits[byte & 0x0F];
  }
  return text;
}

std::string BytesForStorageText(std::string_view text) {
  std::string bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    const int high = HexDigitValue(text[i]);
    const int low = HexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) break;
    bytes += static_cast<char>(high << 4 | low);
  }
  return bytes;
}

void SettingsMirror::PlaceFile(const std::optional<std::string>& stored_text) {
  storing_ = true;
  PlaceBytes(stored_text ? std::optional<std::string>(BytesForStorageText(*stored_text)) : std::nullopt);
}

void SettingsMirror::PlaceRoomFile(const std::optional<std::string>& bytes) {
  storing_ = false;
  PlaceBytes(bytes);
}

void SettingsMirror::PlaceBytes(const std::optional<std::string>& bytes) {
  // Removed first, so that nullopt leaves no file from an earlier placing.
  std::remove(path_.c_str());
  stored_bytes_.reset();
  if (!bytes) return;
  std::FILE* file = std::fopen(path_.c_str(), "wb");
  if (file == nullptr) return;
  const bool written = std::fwrite(bytes->data(), 1, bytes->size(), file) == bytes->size();
  if (std::fclose(file) == 0 && written) stored_bytes_ = bytes;
}

std::optional<std::string> SettingsMirror::TextToStore() {
  if (!storing_) return std::nullopt;
  std::optional<std::string> bytes = ReadWholeFile(path_);
  if (!bytes || bytes == stored_bytes_) return std::nullopt;
  // Remembered before it is handed out, so each change is returned once and the caller must store
  // it.
  stored_bytes_ = std::move(bytes);
  return StorageTextForBytes(*stored_bytes_);
}
