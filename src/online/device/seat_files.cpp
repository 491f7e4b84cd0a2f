// The token files: the folder made for the user alone, each file written
// with mode 0600, never through a symbolic link, locked while held.
#include "online/device/seat_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/text/stdout_lines.h"

namespace {

constexpr size_t kMostNameChars = 160;

// The address as a file's name: letters, digits, `.`, `-` and `_` kept,
// anything else `_`; a long one shortened to a hash of it.
std::string FileName(const std::string& room) {
  std::string name = "room-";
  for (const char c : room) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '_';
    name += plain ? c : '_';
  }
  if (name.size() <= kMostNameChars) return name;
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const char c : room) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 1099511628211ull;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  name.resize(kMostNameChars - 17);
  name += '-';
  for (int shift = 60; shift >= 0; shift -= 4) name += kDigits[(hash >> shift) & 15];
  return name;
}

}  // namespace

SeatFiles::SeatFiles(const char* runtime_dir) {
  if (runtime_dir != nullptr && runtime_dir[0] == '/') folder_ = std::string(runtime_dir) + "/gurdo";
}

std::string SeatFiles::PathOf(const std::string& room) const {
  return folder_.empty() ? std::string() : folder_ + "/" + FileName(room);
}

SeatFiles::~SeatFiles() {
  if (held_ >= 0) close(held_);
}

bool SeatFiles::Hold(const std::string& room, bool create) {
  if (held_ >= 0) return true;
  const std::string path = PathOf(room);
  if (path.empty()) return false;
  if (create) {
    // The folder is the user's alone; one that is not a folder of theirs
    // (a link, another's) keeps no token.
    mkdir(folder_.c_str(), 0700);
    struct stat folder {};
    if (lstat(folder_.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != geteuid()) return false;
  }
  const int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  held_ = fd;
  return true;
}

std::string SeatFiles::Load(const std::string& room) {
  if (!Hold(room, false)) return std::string();
  char bytes[128];
  const ssize_t got = pread(held_, bytes, sizeof bytes, 0);
  if (got <= 0) return std::string();
  std::string token(bytes, static_cast<size_t>(got));
  while (!token.empty() && token.back() == '\n') token.pop_back();
  return token;
}

void SeatFiles::Store(const std::string& room, const std::string& token) {
  if (!Hold(room, !token.empty())) return;
  if (token.empty()) {
    unlink(PathOf(room).c_str());
    close(held_);
    held_ = -1;
    return;
  }
  fchmod(held_, 0600);
  if (ftruncate(held_, 0) != 0) return;
  lseek(held_, 0, SEEK_SET);
  WriteAll(held_, token + "\n");
}
