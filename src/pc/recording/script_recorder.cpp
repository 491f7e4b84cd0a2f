// The recording's file: settled lines, then one `wait` line rewritten in
// place at every tick. Its count only grows, so each rewrite covers the one
// before, and the file is a whole script between any two writes. It is made
// beside its name and renamed into place at the first step, and a write
// that fails (a full disk) leaves it whole up to its last whole line.
#include "pc/recording/script_recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "pc/clock/clock_text.h"
#include "pc/machine.h"
#include "pc/text/key_text.h"
#include "pc/text/settings_text.h"
#include "pc/text/shown_text.h"
#include "pc/text/stdout_lines.h"

namespace {

// The folder of a path and a name of the form ".NAME.XXXXXX" in it, for
// mkostemp.
std::string NewFileTemplate(const std::string& path) {
  const std::filesystem::path whole(path);
  std::filesystem::path folder = whole.parent_path();
  if (folder.empty()) folder = ".";
  return (folder / ("." + whole.filename().string() + ".XXXXXX")).string();
}

// A new, empty file beside path with the given mode; -1 with errno set when
// none can be made. `name` receives its name.
int MakeFileBeside(const std::string& path, mode_t mode, std::string& name) {
  std::string pattern = NewFileTemplate(path);
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  if (fchmod(fd, mode) != 0) {
    const int error_number = errno;
    close(fd);
    unlink(pattern.c_str());
    errno = error_number;
    return -1;
  }
  name = pattern;
  return fd;
}

// All of text at offset; false with errno set when the disk takes less.
bool WriteAt(int fd, const std::string& text, uint64_t offset) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t written =
        pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(offset + done));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(written);
  }
  return true;
}

// Where a name leads: its last part followed through links (also dangling
// ones), the rest made absolute and free of links where it exists.
std::filesystem::path ResolvedPlace(std::filesystem::path path) {
  std::error_code error;
  for (int hops = 0; hops < 40 && std::filesystem::is_symlink(path, error); ++hops) {
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  const std::filesystem::path place = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
  return error ? path.lexically_normal() : place;
}

}  // namespace

bool SameFileOrPlace(const std::string& a, const std::string& b) {
  struct stat a_status;
  struct stat b_status;
  if (stat(a.c_str(), &a_status) == 0 && stat(b.c_str(), &b_status) == 0) {
    return a_status.st_dev == b_status.st_dev && a_status.st_ino == b_status.st_ino;
  }
  return ResolvedPlace(a) == ResolvedPlace(b);
}

ScriptRecorder::~ScriptRecorder() {
  if (fd_ >= 0) close(fd_);
}

bool ScriptRecorder::Open(const std::string& path, std::string& error) {
  struct stat status;
  if (lstat(path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) {
      error = std::strerror(EISDIR);
      return false;
    }
    if (S_ISLNK(status.st_mode)) {
      error = "it is a symbolic link";
      return false;
    }
    if (!S_ISREG(status.st_mode)) {
      error = "it is not a regular file";
      return false;
    }
    mode_ = status.st_mode & 0666;  // its reading and writing, nothing else
  } else if (errno != ENOENT) {
    error = std::strerror(errno);
    return false;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode_ = 0666 & ~mask;
  }
  // A file made and gone again: the folder takes new files.
  std::string probe;
  const int fd = MakeFileBeside(path, mode_, probe);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  close(fd);
  unlink(probe.c_str());
  path_ = path;
  return true;
}

bool ScriptRecorder::Place(const std::string& text) {
  std::string name;
  fd_ = MakeFileBeside(path_, mode_, name);
  bool placed = fd_ >= 0 && WriteAt(fd_, header_ + text, 0);
  if (placed && rename(name.c_str(), path_.c_str()) != 0) placed = false;
  if (!placed) {
    failure_ = "cannot write the recording " + ShownText(path_) + ": " + std::strerror(errno) +
               " (nothing was recorded)";
    if (fd_ >= 0) {
      close(fd_);
      fd_ = -1;
      unlink(name.c_str());
    }
    return false;
  }
  placed_ = true;
  settled_bytes_ = header_.size();
  header_.clear();
  return true;
}

void ScriptRecorder::Fail(int error_number) {
  // The last line that was whole goes back over what the failed write left
  // of it: it covers no more bytes than that write, so it needs no room.
  const bool tail_kept = !tail_.empty() && WriteAt(fd_, tail_, settled_bytes_) &&
                         ftruncate(fd_, static_cast<off_t>(settled_bytes_ + tail_.size())) == 0;
  const bool cut_back = tail_kept || ftruncate(fd_, static_cast<off_t>(settled_bytes_)) == 0;
  failure_ = "the recording " + ShownText(path_) + " could not be written whole (" +
             std::strerror(error_number) + ")" +
             (cut_back ? ": it ends at the last step written" : "");
  close(fd_);
  fd_ = -1;
}

void ScriptRecorder::WriteTail(const std::string& text, bool settle) {
  if (!failure_.empty() || path_.empty()) return;
  if (!placed_) {
    if (!Place(text)) return;
  } else if (!WriteAt(fd_, text, settled_bytes_)) {
    Fail(errno);
    return;
  }
  if (settle) {
    settled_bytes_ += text.size();
    tail_.clear();
  } else {
    tail_ = text;
  }
}

void ScriptRecorder::SetStartSettings(const std::optional<std::string>& bytes) {
  settings_line_ = "settings " + StartSettingsText(bytes) + "\n";
}

void ScriptRecorder::Begin(uint32_t start_count) {
  header_ = "# gurdo recording: replay it with gurdo --replay FILE or gurdo-sim FILE\n"
            "clock " + ClockText(FirstTimeOfDayInTick(start_count)) + "\n" + settings_line_;
}

void ScriptRecorder::NextTick() { NextTicks(1); }

// Several ticks at once: one rewrite of the wait line.
void ScriptRecorder::NextTicks(uint64_t count) {
  waiting_ticks_ += count;
  WriteTail("wait " + std::to_string(waiting_ticks_) + "\n", false);
}

void ScriptRecorder::Keys(std::string_view bytes) {
  std::string lines;
  if (waiting_ticks_ > 0) lines = "wait " + std::to_string(waiting_ticks_) + "\n";
  lines += "type " + KeyText(bytes) + "\n";
  WriteTail(lines, true);
  waiting_ticks_ = 0;
}

int ScriptRecorder::End(int exit_code) {
  if (failure_.empty()) return exit_code;
  if (!ended_) {
    ended_ = true;
    WriteAll(STDERR_FILENO, "gurdo: " + failure_ + "\n");
  }
  return kRecordingLostExitCode;
}
