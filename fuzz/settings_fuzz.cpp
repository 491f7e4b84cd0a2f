// Any "gurdo.cfg" of 0 to 64 bytes goes through the settings work of the
// main cycle: LoadSettings, the menu's validity test and the choices it
// starts from, SaveSettings. A second pass over the same file content starts
// from the record the first left in memory, and a third reloads what the
// second wrote. After each pass the file and the record must be exactly what
// the settings rules give, worked out here on their own.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "settings/settings.h"
#include "shell/shell.h"

namespace {

constexpr size_t kMostFileBytes = 64;
constexpr size_t kRecordBytes = kSettingsBytes;
constexpr const char* kFileName = "gurdo.cfg";

using Record = std::array<uint8_t, kSettingsBytes>;

void Require(bool condition) {
  if (!condition) std::abort();
}

std::string ReadWholeFile() {
  std::string bytes;
  const int fd = open(kFileName, O_RDONLY);
  Require(fd >= 0);
  char buffer[256];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
  Require(n == 0);
  close(fd);
  return bytes;
}

void WriteWholeFile(const std::string& bytes) {
  const int fd = open(kFileName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Require(fd >= 0);
  Require(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
  Require(close(fd) == 0);
}

// The record in memory as its 8 bytes on disk.
Record RecordInMemory() {
  const uint32_t score = static_cast<uint32_t>(Settings.HighScore);
  return {Settings.Players, Settings.Contest, Settings.Sound,
          static_cast<uint8_t>(score), static_cast<uint8_t>(score >> 8),
          static_cast<uint8_t>(score >> 16), static_cast<uint8_t>(score >> 24), Settings.Check};
}

int32_t ScoreOf(const Record& record) {
  return static_cast<int32_t>(uint32_t{record[3]} | uint32_t{record[4]} << 8 |
                              uint32_t{record[5]} << 16 | uint32_t{record[6]} << 24);
}

// Players at most 4, and the check byte that of the stored high score.
bool Valid(const Record& record) { return record[0] <= 4 && record[7] == CheckValue(ScoreOf(record)); }

// One pass of the main cycle around a menu that is left with Enter at once:
// the menu takes the record's choices when it is valid, else its defaults
// (one player, contest, sound on, high score 0).
void Pass(const std::string& content) {
  const Record before = RecordInMemory();
  const size_t read_bytes = content.size() < kRecordBytes ? content.size() : kRecordBytes;
  // The bytes read land over the record in memory; a short file is made
  // anew, empty.
  Record loaded = before;
  for (size_t i = 0; i < read_bytes; ++i) loaded[i] = static_cast<uint8_t>(content[i]);
  const bool made_anew = content.size() < kRecordBytes;

  LoadSettings();
  Require(RecordInMemory() == loaded);
  Require(SettingsFile.IsOpen);
  Require(ReadWholeFile() == (made_anew ? std::string() : content));

  const bool valid = Valid(loaded);
  Require(SettingsValid() == valid);
  SettingsChoices choices;
  choices.PlayerCount = static_cast<int16_t>(valid ? loaded[0] : 1);
  choices.ContestMode = valid ? loaded[1] != 0 : true;
  choices.SoundOn = valid ? loaded[2] != 0 : true;
  choices.HighScore = valid ? ScoreOf(loaded) : 0;

  SaveSettings(choices);
  const uint32_t score = static_cast<uint32_t>(choices.HighScore);
  const Record written = {static_cast<uint8_t>(choices.PlayerCount),
                          static_cast<uint8_t>(choices.ContestMode ? 1 : 0),
                          static_cast<uint8_t>(choices.SoundOn ? 1 : 0),
                          static_cast<uint8_t>(score), static_cast<uint8_t>(score >> 8),
                          static_cast<uint8_t>(score >> 16), static_cast<uint8_t>(score >> 24),
                          CheckValue(choices.HighScore)};
  Require(Valid(written));
  Require(RecordInMemory() == written);
  Require(!SettingsFile.IsOpen);
  Require(!SettingsFile.PendingError);
  // The new record, then the old bytes after the eighth as they were.
  std::string expected(written.begin(), written.end());
  if (!made_anew) expected += content.substr(kRecordBytes);
  Require(ReadWholeFile() == expected);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // gurdo.cfg lives in the current directory: use a scratch one.
  char pattern[] = "/tmp/gurdo-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
  // A score of 0 has the check byte 0, so an all-zero record is valid.
  Require(CheckValue(0) == 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMostFileBytes) return -1;
  const std::string content(reinterpret_cast<const char*>(data), size);
  ClearProgramVariables();
  WriteWholeFile(content);
  Pass(content);
  // The same file again, over the record the first pass left in memory.
  WriteWholeFile(content);
  Pass(content);
  // What the program wrote itself is valid and comes back unchanged.
  const std::string own = ReadWholeFile();
  Pass(own);
  Require(ReadWholeFile() == own);
  ClearProgramVariables();
  return 0;
}
