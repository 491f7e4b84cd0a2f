// The settings file kept in the page's storage: the stored text placed as
// the file, and the file copied back only when the program changed it.
#include "frontends/page/settings_mirror.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace {

TEST(SettingsText, RoundTripsEveryByte) {
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
  const std::string text = StorageTextForBytes(bytes);
  EXPECT_EQ(text.substr(0, 8), "00010203");
  EXPECT_EQ(text.substr(text.size() - 4), "feff");
  EXPECT_EQ(BytesForStorageText(text), bytes);
}

TEST(SettingsText, ReadsTheWholeHexPairsBeforeAnyDamage) {
  const struct {
    const char* text;
    std::string bytes;
  } cases[] = {
      {"", ""},
      {"00", std::string(1, '\0')},
      {"FFa0", "\xFF\xA0"},
      {"0201010000000000", std::string("\x02\x01\x01\0\0\0\0\0", 8)},
      // Damaged: the pairs before the first character that is not a hex
      // digit, or before a digit left without its pair.
      {"0", ""},
      {"123", "\x12"},
      {"0g", ""},
      {"00 ", std::string(1, '\0')},
      {"-1", ""},
      {"null", ""},
      {"0201zz0000000000", "\x02\x01"},
      {"02010100000000g0", std::string("\x02\x01\x01\0\0\0\0", 7)},
      {"0201 01000000000", "\x02\x01"},
      {"0x0201010000000000", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(BytesForStorageText(c.text), c.bytes) << c.text;
}

class SettingsMirrorTest : public ::testing::Test {
 protected:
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
  EXPECT_EQ(FileBytes(), std::string("\x02\x01\x01\0\0\0\0\0", 8));
  EXPECT_EQ(mirror.TextToStore(), std::nullopt);  // the program has not written yet

  WriteFile(std::string("\x03\x00\x01\x10\x00\x00\x00\x42", 8));
  EXPECT_EQ(mirror.TextToStore(), "0300011000000042");
  EXPECT_EQ(mirror.TextToStore(), std::nullopt);  // stored once

  WriteFile("");  // made anew, then left by ESC
  EXPECT_EQ(mirror.TextToStore(), "");
}

TEST_F(SettingsMirrorTest, NoStoredTextLeavesNoFile) {
  WriteFile("left over");
  SettingsMirror mirror(path_);
  mirror.PlaceFile(std::nullopt);
  EXPECT_EQ(FileBytes(), std::nullopt);
  EXPECT_EQ(mirror.TextToStore(), std::nullopt);
  // The program then creates the file anew, empty, and fills it.
  WriteFile("");
  EXPECT_EQ(mirror.TextToStore(), "");
  WriteFile(std::string(8, '\0'));
  EXPECT_EQ(mirror.TextToStore(), "0000000000000000");
}

TEST_F(SettingsMirrorTest, ADamagedTextIsTheFileOfTheBytesBeforeTheDamage) {
  const struct {
    const char* stored;
    std::string file;
  } cases[] = {
      {"zz", ""},
      {"123", "\x12"},
      {"030101zz00000000", "\x03\x01\x01"},
  };
  for (const auto& c : cases) {
    WriteFile("left over");
    SettingsMirror mirror(path_);
    mirror.PlaceFile(std::string(c.stored));
    EXPECT_EQ(FileBytes(), c.file) << c.stored;
    EXPECT_EQ(mirror.TextToStore(), std::nullopt) << c.stored;  // as placed
    // The program reads the short file, makes it anew and fills it.
    WriteFile(std::string("\x03\x01\x01\0\0\0\0\0", 8));
    EXPECT_EQ(mirror.TextToStore(), "0301010000000000") << c.stored;
  }
}

TEST_F(SettingsMirrorTest, KeepsBytesPastTheRecordAndShortFiles) {
  SettingsMirror mirror(path_);
  mirror.PlaceFile(std::string("01000100000000002a2a"));
  EXPECT_EQ(FileBytes(), std::string("\x01\x00\x01\0\0\0\0\0**", 10));
  SettingsMirror short_mirror(path_);
  short_mirror.PlaceFile(std::string("0401"));
  EXPECT_EQ(FileBytes(), std::string("\x04\x01"));
}

}  // namespace
