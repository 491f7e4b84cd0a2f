// The private settings folder: made with mkdtemp under a name that tells
// its process, seeded with the record, named to the settings file, and
// removed again.
#include "shell/private_settings.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "pc/text/shown_text.h"
#include "settings/settings.h"

namespace {

// The user's runtime folder, else the one for temporary files; a relative
// or missing one does not count.
std::string BaseFolder() {
  for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* value = std::getenv(name);
    std::error_code error;
    if (value != nullptr && value[0] == '/' && std::filesystem::is_directory(value, error)) return value;
  }
  return "/tmp";
}

constexpr std::string_view kFolderPrefix = "gurdo-settings-";

// The process that made a folder named kFolderPrefix, PID, "-" and six
// characters; 0 for any other name.
pid_t FolderOwner(std::string_view name) {
  if (name.substr(0, kFolderPrefix.size()) != kFolderPrefix) return 0;
  name.remove_prefix(kFolderPrefix.size());
  const size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || name.size() - dash - 1 != 6 || dash > 9) return 0;
  pid_t pid = 0;
  for (const char c : name.substr(0, dash)) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// A run ended by a signal cannot remove its folder: the folders of this
// user's runs whose process is gone are removed when the next one is made.
void RemoveFoldersLeftBehind(const std::string& base) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
    const pid_t owner = FolderOwner(entry.path().filename().string());
    struct stat status;
    if (owner <= 0 || lstat(entry.path().c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != geteuid()) {
      continue;
    }
    if (kill(owner, 0) != 0 && errno == ESRCH) std::filesystem::remove_all(entry.path(), error);
  }
}

// A new file with all of `bytes`; false with errno set otherwise.
bool WriteNewFile(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error_number = n < 0 ? errno : ENOSPC;
      close(fd);
      errno = error_number;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return close(fd) == 0;
}

}  // namespace

// The settings folder's name is made before this object, so that it is
// still there when a static one is cleared at the process's exit.
PrivateSettings::PrivateSettings() { SettingsFilePath(); }

bool PrivateSettings::Open(const std::optional<std::string>& bytes, std::string& error) {
  Close();
  const std::string base = BaseFolder();
  RemoveFoldersLeftBehind(base);
  std::string pattern = base + "/" + std::string(kFolderPrefix) + std::to_string(getpid()) + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    error = "cannot make a folder for the run's own settings in " + ShownText(base) + ": " +
            std::strerror(errno);
    return false;
  }
  previous_folder_ = std::filesystem::path(SettingsFilePath()).parent_path().string();
  folder_ = pattern;
  SetSettingsFolder(folder_);
  if (bytes && !WriteNewFile(SettingsFilePath(), *bytes)) {
    error = "cannot write the run's own settings in " + ShownText(folder_) + ": " + std::strerror(errno);
    Close();
    return false;
  }
  return true;
}

void PrivateSettings::Close() {
  if (folder_.empty()) return;
  SetSettingsFolder(previous_folder_);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
  folder_.clear();
}
