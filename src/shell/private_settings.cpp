// The private settings folder: made with mkdtemp, seeded with the record,
// named to the settings file, and removed again.
#include "shell/private_settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
  std::string pattern = BaseFolder() + "/gurdo-settings-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    error = "cannot make a folder for the run's own settings in " + ShownText(BaseFolder()) + ": " +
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
