// The token files: the folder made for the user alone, each file written
// with mode 0600, never through a symbolic link.
#include "online/device/seat_files.h"

#include <fcntl.h>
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

std::string SeatFiles::Load(const std::string& room) {
  const std::string path = PathOf(room);
  if (path.empty()) return std::string();
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::string();
  char bytes[128];
  const ssize_t got = read(fd, bytes, sizeof bytes);
  close(fd);
  if (got <= 0) return std::string();
  std::string token(bytes, static_cast<size_t>(got));
  while (!token.empty() && token.back() == '\n') token.pop_back();
  return token;
}

void SeatFiles::Store(const std::string& room, const std::string& token) {
  const std::string path = PathOf(room);
  if (path.empty()) return;
  if (token.empty()) {
    unlink(path.c_str());
    return;
  }
  // The folder is the user's alone; one that is not a folder of theirs
  // (a link, another's) keeps no token.
  mkdir(folder_.c_str(), 0700);
  struct stat folder {};
  if (lstat(folder_.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != geteuid()) return;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  fchmod(fd, 0600);
  WriteAll(fd, token + "\n");
  close(fd);
}
