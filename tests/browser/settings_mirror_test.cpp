// The settings file kept in the page's storage: the stored text placed as
// the file, and the file copied back only when the program changed it.
#include "machine/browser/settings_mirror.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace {

TEST(SettingsText, RoundTripsEveryByte) {
  std::string bytes;
  // Bytes from 128 up are negative where char is signed, so the loop also covers values that a
  // careless widening would spoil.
  for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
  const std::string text = StorageTextForBytes(bytes);
  EXPECT_EQ(text.substr(0, 8), "00010203");
  EXPECT_EQ(text.substr(text.size() - 4), "feff");
  EXPECT_EQ(BytesForStorageText(text), bytes);
}

TEST(SettingsText, ReadsOnlyHexDigitsInPairs) {
  // Empty text is valid and means an empty file, which differs from nullopt for text that can't be
  // read. "null" and "-1" have an even length and fail only by their characters, while "0" fails
  // by its length.
  const struct {
    const char* text;
    std::optional<std::string> bytes;
  } cases[] = {
      {"", std::string()},
      {"00", std::string(1, '\0')},
      {"FFa0", std::string("\xFF\xA0")},
      {"0", std::nullopt},
      {"0g", std::nullopt},
      {"00 ", std::nullopt},
      {"-1", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(BytesForStorageText(c.text), c.bytes) << c.text;
}

class SettingsMirrorTest : public ::testing::Test {
 protected:
  // Keeps a missing file (nullopt) apart from an empty one (an empty string); the tests below rely
  // on the difference.
  std::optional<std::string> FileBytes() const {
    if (!std::filesystem::exists(path_)) return std::nullopt;
    return ReadFileBytes(path_);
  }
  void WriteFile(const std::string& bytes) const { WriteFileBytes(path_, bytes); }

  ScopedTempDir dir_;
  const std::string path_ = "gurdo.cfg";
};

TEST_F(SettingsMirrorTest, PlacesTheStoredRecordAndStoresOnlyChanges) {
  SettingsMirror mirror(path_);
  mirror.PlaceFile(std::string("0201010000000000"));
  // The length is given because the record holds zero bytes, at which a plain literal would end.
  EXPECT_EQ(FileBytes(), std::string("\x02\x01\x01\0\0\0\0\0", 8));
  EXPECT_EQ(mirror.TextToStore(), std::nullopt);  // the program has not written yet

  WriteFile(std::string("\x03\x00\x01\x10\x00\x00\x00\x42", 8));
  EXPECT_EQ(mirror.TextToStore(), "0300011000000042");
  // TextToStore remembers what it last handed out, so a second call with the file unchanged gives
  // nothing.
  EXPECT_EQ(mirror.TextToStore(), std::nullopt);  // stored once

  WriteFile("");  // made anew, then left by ESC
  EXPECT_EQ(mirror.TextToStore(), "");
}

TEST_F(SettingsMirrorTest, NoStoredTextOrADamagedOneLeavesNoFile) {
  // The three cases are no stored text, characters that aren't hex, and an odd number of digits.
  for (const std::optional<std::string>& stored :
       {std::optional<std::string>(), std::optional<std::string>("zz"),
        std::optional<std::string>("123")}) {
    // PlaceFile must remove this file, or the program would read old settings as its own.
    WriteFile("left over");
    SettingsMirror mirror(path_);
    mirror.PlaceFile(stored);
    EXPECT_EQ(FileBytes(), std::nullopt) << stored.value_or("(none)");
    EXPECT_EQ(mirror.TextToStore(), std::nullopt);
    // The program then creates the file anew, empty, and fills it.
    WriteFile("");
    // Going from no file to an empty one counts as a change, stored as empty text.
    EXPECT_EQ(mirror.TextToStore(), "");
    WriteFile(std::string(8, '\0'));
    EXPECT_EQ(mirror.TextToStore(), "0000000000000000");
  }
}

TEST_F(SettingsMirrorTest, KeepsBytesPastTheRecordAndShortFiles) {
  SettingsMirror mirror(path_);
  mirror.PlaceFile(std::string("01000100000000002a2a"));
  EXPECT_EQ(FileBytes(), std::string("\x01\x00\x01\0\0\0\0\0**", 10));
  SettingsMirror short_mirror(path_);
  short_mirror.PlaceFile(std::string("0401"));
  // The two bytes replace the earlier ten and are not filled up to eight.
  EXPECT_EQ(FileBytes(), std::string("\x04\x01"));
}

}  // namespace
