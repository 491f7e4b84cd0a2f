// A run's own settings file: made apart from every gurdo.cfg with the given
// record, named to the settings file while it is open, and gone with what
// the program left in it once closed; folders of runs a signal ended are
// cleared by the next.
#include "shell/private_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "support/file_bytes.h"
#include "support/fresh_program.h"
#include "support/temp_dir.h"

namespace {

// The private folders are made in this test's own runtime folder.
class PrivateSettingsTest : public FreshProgram {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
      const char* value = std::getenv(name);
      if (value != nullptr) saved_[name] = value;
    }
    runtime_ = (dir_.path() / "runtime").string();
    std::filesystem::create_directory(runtime_);
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  void TearDown() override {
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
      if (saved_.count(name) != 0) {
        setenv(name, saved_[name].c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
    SetSettingsFolder("");
  }

  size_t FoldersInRuntime() const {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(runtime_)) ++count;
    return count;
  }

  ScopedTempDir dir_;
  std::string runtime_;
  std::map<std::string, std::string> saved_;  // the variables as they were
};

TEST_F(PrivateSettingsTest, TheProgramPlaysOnTheGivenRecordAndTheUsersFileIsNeverTouched) {
  WriteFileBytes("gurdo.cfg", RecordBytes(4, 1, 1, 9999, CheckValue(9999)));
  const std::string given = RecordBytes(2, 0, 1, 300, CheckValue(300));
  std::string folder;
  {
    PrivateSettings settings;
    std::string error;
    ASSERT_TRUE(settings.Open(given, error)) << error;
    folder = settings.Folder();
    EXPECT_EQ(std::filesystem::path(folder).parent_path(), runtime_);
    struct stat status;
    ASSERT_EQ(stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(SettingsFilePath(), folder + "/gurdo.cfg");

    LoadSettings();
    EXPECT_EQ(Settings.Players, 2);
    EXPECT_EQ(Settings.HighScore, 300);
    SaveSettings({1, true, false, 400});
    EXPECT_EQ(ReadFileBytes(folder + "/gurdo.cfg"), RecordBytes(1, 1, 0, 400));
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_EQ(SettingsFilePath(), "gurdo.cfg");
  EXPECT_EQ(ReadFileBytes("gurdo.cfg"), RecordBytes(4, 1, 1, 9999, CheckValue(9999)));
}

TEST_F(PrivateSettingsTest, NoRecordIsNoFileAndTheFolderNamedBeforeComesBack) {
  SetSettingsFolder((dir_.path() / "data").string());
  PrivateSettings settings;
  std::string error;
  ASSERT_TRUE(settings.Open(std::nullopt, error)) << error;
  EXPECT_FALSE(std::filesystem::exists(SettingsFilePath()));
  LoadSettings();  // as for a user without a file: one is made, here
  SaveSettings({3, false, false, 0});
  EXPECT_EQ(ReadFileBytes(SettingsFilePath()), RecordBytes(3, 0, 0, 0));
  settings.Close();
  EXPECT_EQ(SettingsFilePath(), (dir_.path() / "data" / "gurdo.cfg").string());
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "data"));
  EXPECT_EQ(FoldersInRuntime(), 0u);
}

TEST_F(PrivateSettingsTest, FoldersOfRunsThatAreGoneAreClearedByTheNextAndNoOthers) {
  // A process that has ended, so its number belongs to no one for now.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  const std::string gone = runtime_ + "/gurdo-settings-" + std::to_string(child) + "-AbC123";
  const std::string alive = runtime_ + "/gurdo-settings-" + std::to_string(getppid()) + "-XyZ789";
  const std::string other = runtime_ + "/gurdo-settings-keep";
  for (const std::string& folder : {gone, alive, other}) {
    std::filesystem::create_directory(folder);
    WriteFileBytes(folder + "/gurdo.cfg", "x");
  }
  PrivateSettings settings;
  std::string error;
  ASSERT_TRUE(settings.Open(std::string("\x01"), error)) << error;
  EXPECT_FALSE(std::filesystem::exists(gone));
  EXPECT_TRUE(std::filesystem::exists(alive + "/gurdo.cfg"));
  EXPECT_TRUE(std::filesystem::exists(other + "/gurdo.cfg"));
  EXPECT_EQ(ReadFileBytes(SettingsFilePath()), "\x01");
}

TEST_F(PrivateSettingsTest, ARuntimeFolderThatIsNoFullPathOrNoFolderIsPassedOver) {
  setenv("XDG_RUNTIME_DIR", "relative/runtime", 1);        // not a full path: TMPDIR next
  setenv("TMPDIR", (dir_.path() / "missing").c_str(), 1);  // no folder: /tmp next
  PrivateSettings settings;
  std::string error;
  ASSERT_TRUE(settings.Open(std::nullopt, error)) << error;
  EXPECT_EQ(std::filesystem::path(settings.Folder()).parent_path(), "/tmp");
  setenv("TMPDIR", runtime_.c_str(), 1);
  ASSERT_TRUE(settings.Open(std::nullopt, error)) << error;
  EXPECT_EQ(std::filesystem::path(settings.Folder()).parent_path(), runtime_);
}

}  // namespace
