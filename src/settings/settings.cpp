// The settings file: its 8-byte record moved field by field between memory
// and "gurdo.cfg" in the current directory (or a folder the shell names).
// Every failure is silent: it only sets the pending-error indicator, and the
// next operation is tried anyway.
#include "settings/settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console/devices.h"
#include "glyphs/seats.h"

SettingsRecord Settings;
SettingsFileState SettingsFile;

namespace {

constexpr const char* kSettingsFileName = "gurdo.cfg";

// The folder the shell named for the file; empty for the current directory.
std::string& SettingsFolder() {
  static std::string folder;
  return folder;
}

// CheckValue's two moduli; the second is below 256 so the result fits a byte.
constexpr int32_t kCheckModulus1 = 99991;
constexpr int32_t kCheckModulus2 = 251;
static_assert(kCheckModulus2 < 256);

using RecordBytes = uint8_t[kSettingsBytes];

void EncodeRecord(const SettingsRecord& record, RecordBytes bytes) {
  const uint32_t score = static_cast<uint32_t>(record.HighScore);
  bytes[0] = record.Players;
  bytes[1] = record.Contest;
  bytes[2] = record.Sound;
  bytes[3] = static_cast<uint8_t>(score);
  bytes[4] = static_cast<uint8_t>(score >> 8);
  bytes[5] = static_cast<uint8_t>(score >> 16);
  bytes[6] = static_cast<uint8_t>(score >> 24);
  bytes[7] = record.Check;
}

void DecodeRecord(const RecordBytes bytes, SettingsRecord& record) {
  record.Players = bytes[0];
  record.Contest = bytes[1];
  record.Sound = bytes[2];
  const uint32_t score = uint32_t{bytes[3]} | uint32_t{bytes[4]} << 8 |
                         uint32_t{bytes[5]} << 16 | uint32_t{bytes[6]} << 24;
  record.HighScore = static_cast<int32_t>(score);
  record.Check = bytes[7];
}

void NoteFailure() { SettingsFile.PendingError = true; }

// A descriptor that is not ours must never be used: a closed file fails
// every operation on its own, without a system call.
bool FileIsOpen() {
  if (SettingsFile.IsOpen) return true;
  NoteFailure();
  return false;
}

// Makes the settings folder, and any folder above it that is missing, for
// the user alone. Nothing to make for the current directory.
bool MakeSettingsFolder() {
  const std::string& folder = SettingsFolder();
  for (size_t end = 1; end <= folder.size(); ++end) {
    if (end < folder.size() && folder[end] != '/') continue;
    const std::string part = folder.substr(0, end);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// A link is followed only where that cannot write another's file: the
// link and the plain file it leads to both belong to the user running the
// program (a link someone else put there is never followed, by root
// either). `target` receives the file's status.
bool LinkMayBeFollowed(const std::string& path, const struct stat& link, struct stat& target) {
  const uid_t user = geteuid();
  return link.st_uid == user && stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode) &&
         target.st_uid == user;
}

// The file opened with `flags`: its descriptor, or -1. Only a plain file
// holds the record. Whatever else stands there (a directory, a pipe, a
// device) is never opened: reading it could wait for ever. A file is made
// only at the name itself, never through a link, and emptied only once it
// is known to be the one meant.
int OpenCheckedFile(int flags) {
  const std::string path = SettingsFilePath();
  struct stat name_status;
  struct stat status;
  const bool named = lstat(path.c_str(), &name_status) == 0;
  const bool link = named && S_ISLNK(name_status.st_mode);
  int open_flags = (flags & ~O_TRUNC) | O_NOFOLLOW;
  if (link) {
    if (!LinkMayBeFollowed(path, name_status, status)) return -1;
    open_flags = flags & ~(O_CREAT | O_TRUNC);
  } else if (named ? !S_ISREG(name_status.st_mode)
                   : (flags & O_CREAT) != 0 && !MakeSettingsFolder()) {
    return -1;
  }
  int fd;
  do {
    fd = open(path.c_str(), open_flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  // The same checks on what was opened, in case the name changed meanwhile.
  struct stat opened;
  const bool same = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                    (!link || (opened.st_dev == status.st_dev && opened.st_ino == status.st_ino));
  if (!same || ((flags & O_TRUNC) != 0 && ftruncate(fd, 0) != 0)) {
    close(fd);
    return -1;
  }
  return fd;
}

// Opens the file with `flags`. A file still open is closed first (as
// creating over an open file does), so no descriptor is ever left behind.
void OpenSettingsFile(int flags) {
  if (SettingsFile.IsOpen) {
    close(SettingsFile.Handle);
    SettingsFile.IsOpen = false;
  }
  const int fd = OpenCheckedFile(flags);
  if (fd < 0) {
    NoteFailure();
    return;
  }
  SettingsFile.Handle = fd;
  SettingsFile.IsOpen = true;
}

// Up to kSettingsBytes from the start of `fd`, as many as arrive.
std::string ReadFirstBytes(int fd) {
  char bytes[kSettingsBytes];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = pread(fd, bytes + got, sizeof bytes - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return std::string(bytes, got);
}

void OpenForReadAndWrite() { OpenSettingsFile(O_RDWR); }

// An existing file is emptied, a missing one made, with normal permissions.
void CreateAnew() { OpenSettingsFile(O_RDWR | O_CREAT | O_TRUNC); }

// Reads record 0 over `bytes`; returns how many bytes arrived. Fewer than 8
// count as a failure, but the bytes that did arrive stay in `bytes`.
int ReadRecord(RecordBytes bytes) {
  if (!FileIsOpen()) return 0;
  int got = 0;
  while (got < kSettingsBytes) {
    const ssize_t n = read(SettingsFile.Handle, bytes + got, static_cast<size_t>(kSettingsBytes - got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<int>(n);
  }
  if (got < kSettingsBytes) NoteFailure();
  return got;
}

void SeekToRecord() {
  if (!FileIsOpen()) return;
  if (lseek(SettingsFile.Handle, 0, SEEK_SET) != 0) NoteFailure();
}

void WriteRecord(const RecordBytes bytes) {
  if (!FileIsOpen()) return;
  int put = 0;
  while (put < kSettingsBytes) {
    const ssize_t n = write(SettingsFile.Handle, bytes + put, static_cast<size_t>(kSettingsBytes - put));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      NoteFailure();
      return;
    }
    put += static_cast<int>(n);
  }
}

void CloseFile() {
  if (!FileIsOpen()) return;
  if (close(SettingsFile.Handle) != 0) NoteFailure();
  SettingsFile.IsOpen = false;
}

// Another copy of the program in the same directory may have written a
// higher high score since this one read the file: a valid record's higher
// score on disk is kept, with its check byte, so no copy loses another's.
// Without another copy the disk holds what this one read or wrote, and
// nothing changes.
void KeepHigherScoreOnDisk(SettingsRecord& record) {
  RecordBytes on_disk;
  int got = 0;
  while (got < kSettingsBytes) {
    const ssize_t n = pread(SettingsFile.Handle, on_disk + got,
                            static_cast<size_t>(kSettingsBytes - got), got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a short or empty file holds no record to keep
    got += static_cast<int>(n);
  }
  SettingsRecord disk{};
  DecodeRecord(on_disk, disk);
  const bool valid = disk.Players <= kSeatCount && disk.Check == CheckValue(disk.HighScore);
  if (valid && disk.HighScore > record.HighScore) {
    record.HighScore = disk.HighScore;
    record.Check = disk.Check;
  }
}

// Two copies must not interleave their read and write: the file is locked
// from the look at the disk to the close, which lets the lock go.
void LockFile() {
  while (flock(SettingsFile.Handle, LOCK_EX) != 0 && errno == EINTR) {
  }
}

// The common end of SaveSettings and StoreHighScore. A write the machine
// holds was made once already: the disk holds it, and the record comes out
// of the disk's as it did then.
void WriteSettingsAndClose() {
  RecordBytes bytes;
  if (SettingsFile.IsOpen) {
    LockFile();
    KeepHigherScoreOnDisk(Settings);
  }
  EncodeRecord(Settings, bytes);
  if (!FileWritesHeld()) {
    SeekToRecord();
    WriteRecord(bytes);
  }
  CloseFile();
}

}  // namespace

void SetSettingsFolder(const std::string& folder) { SettingsFolder() = folder; }

std::string SettingsFilePath() {
  const std::string& folder = SettingsFolder();
  if (folder.empty()) return kSettingsFileName;
  return folder + (folder.back() == '/' ? "" : "/") + kSettingsFileName;
}

std::optional<std::string> PeekSettingsFile() {
  // Opened as LoadSettings opens it, so that a file it cannot use is none.
  const int fd = OpenCheckedFile(O_RDWR);
  if (fd < 0) return std::nullopt;
  std::string bytes = ReadFirstBytes(fd);
  close(fd);
  return bytes;
}

uint8_t CheckValue(int32_t score) {
  // C++ division truncates, so each remainder has the sign of the score.
  const int32_t remainder = score % kCheckModulus1 % kCheckModulus2;
  return static_cast<uint8_t>(remainder & 0xFF);
}

bool SettingsValid() {
  return Settings.Players <= kSeatCount && Settings.Check == CheckValue(Settings.HighScore);
}

void LoadSettings() {
  OpenForReadAndWrite();
  RecordBytes bytes;
  EncodeRecord(Settings, bytes);
  const bool read_whole = ReadRecord(bytes) == kSettingsBytes;
  DecodeRecord(bytes, Settings);
  // A failed open or read, or any failure since the previous load.
  const bool failed = !read_whole || SettingsFile.PendingError;
  SettingsFile.PendingError = false;
  if (failed) CreateAnew();
}

void SaveSettings(const SettingsChoices& choices) {
  Settings.Players = static_cast<uint8_t>(choices.PlayerCount);
  Settings.Contest = choices.ContestMode ? 1 : 0;
  Settings.Sound = choices.SoundOn ? 1 : 0;
  Settings.HighScore = choices.HighScore;
  Settings.Check = CheckValue(choices.HighScore);
  WriteSettingsAndClose();
}

void StoreHighScore(int32_t high_score) {
  // The other fields are taken from the disk; a missing file is not made.
  OpenForReadAndWrite();
  RecordBytes bytes;
  EncodeRecord(Settings, bytes);
  if (ReadRecord(bytes) == kSettingsBytes) DecodeRecord(bytes, Settings);
  Settings.HighScore = high_score;
  Settings.Check = CheckValue(high_score);
  WriteSettingsAndClose();
}

void ClearSettingsVariables() {
  if (SettingsFile.IsOpen) close(SettingsFile.Handle);
  SettingsFile = {};
  Settings = {};
}
