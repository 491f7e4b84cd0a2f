// The settings file on real files in a fresh temporary current directory:
// the record's layout, the check byte, and every failure the file can meet.
#include "settings/settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/file_bytes.h"
#include "support/fresh_program.h"
#include "support/temp_dir.h"

namespace {

const char* const kFile = "gurdo.cfg";

// The 8 bytes of a record as they stand on disk.

std::string SettingsAsBytes() {
  return RecordBytes(Settings.Players, Settings.Contest, Settings.Sound, Settings.HighScore,
                     Settings.Check);
}

// The names in the current directory, to see that nothing else is touched.
std::vector<std::string> DirectoryNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

class SettingsFileTest : public FreshProgram {
 protected:
  ScopedTempDir dir;

  // A whole round of the file's work (load, save, store, load, save) with
  // something in the file's place that every operation must leave alone.
  // The record in memory carries on throughout.
  void ExpectEveryOperationToFail() {
    Settings = {3, 1, 0, 42, CheckValue(42)};
    LoadSettings();
    EXPECT_FALSE(SettingsFile.IsOpen);
    EXPECT_EQ(Settings.Players, 3);
    EXPECT_EQ(Settings.HighScore, 42);
    SaveSettings({1, false, false, 77});
    StoreHighScore(88);
    LoadSettings();
    EXPECT_FALSE(SettingsFile.IsOpen);
    SaveSettings({1, false, false, 88});
    EXPECT_EQ(Settings.Players, 1);
    EXPECT_EQ(Settings.HighScore, 88);
  }
};

TEST(CheckValueTest, TruncatingRemaindersOfTwoFixedModuli) {
  EXPECT_EQ(CheckValue(0), 0);
  // Scores that differ by the second modulus, or by the first, share a check
  // byte below the first modulus; a negative remainder keeps its sign.
  EXPECT_EQ(CheckValue(250), 250);
  EXPECT_EQ(CheckValue(251), 0);
  EXPECT_EQ(CheckValue(252), 1);
  EXPECT_EQ(CheckValue(99991), 0);
  EXPECT_EQ(CheckValue(99991 + 7), 7);
  EXPECT_EQ(CheckValue(-1), 0xFF);
  EXPECT_EQ(CheckValue(-251), 0);
  EXPECT_NE(CheckValue(1230), CheckValue(1240));
}

TEST_F(SettingsFileTest, ValidityTestsOnlyPlayersAndTheCheckByte) {
  struct Case {
    SettingsRecord record;
    bool valid;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0}, true},
      {{4, 7, 9, 1230, CheckValue(1230)}, true},
      {{5, 0, 0, 0, 0}, false},
      {{255, 1, 1, 0, 0}, false},
      {{1, 1, 1, 1240, CheckValue(1230)}, false},
      {{1, 1, 1, 0, 1}, false},
  };
  for (const Case& c : cases) {
    Settings = c.record;
    EXPECT_EQ(SettingsValid(), c.valid) << int{c.record.Players} << " " << c.record.HighScore;
  }
}

TEST_F(SettingsFileTest, FirstRunCreatesAnEmptyFileAndSaveWritesEightBytes) {
  LoadSettings();
  EXPECT_TRUE(std::filesystem::exists(kFile));
  EXPECT_EQ(ReadFileBytes(kFile), "");
  EXPECT_TRUE(SettingsValid());
  EXPECT_EQ(SettingsAsBytes(), std::string(8, '\0'));

  SaveSettings({3, true, false, 0x01020304});
  EXPECT_FALSE(SettingsFile.IsOpen);
  EXPECT_EQ(ReadFileBytes(kFile), RecordBytes(3, 1, 0, 0x01020304, CheckValue(0x01020304)));
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{kFile});
}

TEST_F(SettingsFileTest, RecordIsReadFieldByFieldWithTheHighScoreAtOffsetThree) {
  WriteFileBytes(kFile, RecordBytes(2, 7, 1, -123456, CheckValue(-123456)));
  LoadSettings();
  EXPECT_EQ(Settings.Players, 2);
  EXPECT_EQ(Settings.Contest, 7);
  EXPECT_EQ(Settings.Sound, 1);
  EXPECT_EQ(Settings.HighScore, -123456);
  EXPECT_EQ(Settings.Check, CheckValue(-123456));
  EXPECT_TRUE(SettingsValid());
  // A good read leaves the file as it was, open for the save.
  EXPECT_EQ(ReadFileBytes(kFile).size(), 8u);
  EXPECT_TRUE(SettingsFile.IsOpen);
}

TEST_F(SettingsFileTest, ShortFileLandsOverTheStartOfTheRecordAndIsEmptied) {
  const std::string on_disk = RecordBytes(9, 8, 7, 0x06050403, 2);
  for (size_t length = 1; length <= 7; ++length) {
    ClearProgramVariables();
    Settings = {1, 1, 1, 0x44332211, 0x55};
    const std::string before = SettingsAsBytes();
    WriteFileBytes(kFile, on_disk.substr(0, length));
    LoadSettings();
    EXPECT_EQ(SettingsAsBytes(), on_disk.substr(0, length) + before.substr(length))
        << length << " bytes";
    EXPECT_EQ(ReadFileBytes(kFile), "") << length << " bytes";
    // The new empty file is open, and the save fills it.
    SaveSettings({});
    EXPECT_EQ(ReadFileBytes(kFile).size(), 8u) << length << " bytes";
  }
}

TEST_F(SettingsFileTest, LongerFileKeepsItsTail) {
  const std::string tail = "tail\x01\x02";
  WriteFileBytes(kFile, RecordBytes(1, 0, 0, 50, CheckValue(50)) + tail);
  LoadSettings();
  EXPECT_EQ(Settings.HighScore, 50);
  SaveSettings({4, false, false, 700});
  EXPECT_EQ(ReadFileBytes(kFile), RecordBytes(4, 0, 0, 700, CheckValue(700)) + tail);
}

TEST_F(SettingsFileTest, StoreHighScoreKeepsTheOtherFieldsFromDisk) {
  const std::string tail = "xyz";
  WriteFileBytes(kFile, RecordBytes(2, 1, 0, 100, CheckValue(100)) + tail);
  Settings = {4, 0, 1, 5, 5};
  StoreHighScore(400);
  EXPECT_EQ(ReadFileBytes(kFile), RecordBytes(2, 1, 0, 400, CheckValue(400)) + tail);
  EXPECT_FALSE(SettingsFile.IsOpen);
  StoreHighScore(650);
  EXPECT_EQ(ReadFileBytes(kFile), RecordBytes(2, 1, 0, 650, CheckValue(650)) + tail);
}

TEST_F(SettingsFileTest, StoreHighScoreOnAShortFileKeepsTheRecordInMemory) {
  WriteFileBytes(kFile, "\x03\x01");
  Settings = {1, 0, 1, 0, 0};
  StoreHighScore(90);
  EXPECT_EQ(ReadFileBytes(kFile), RecordBytes(1, 0, 1, 90, CheckValue(90)));
}

TEST_F(SettingsFileTest, MissingFileIsNotMadeByStoreHighScoreButByTheNextLoad) {
  Settings = {2, 1, 1, 0, 0};
  StoreHighScore(300);
  EXPECT_FALSE(std::filesystem::exists(kFile));
  EXPECT_EQ(Settings.HighScore, 300);
  EXPECT_EQ(Settings.Check, CheckValue(300));

  // The failure is pending: even a file that opens and reads well is made
  // anew by the next load, and the save then writes the record.
  WriteFileBytes(kFile, RecordBytes(1, 0, 0, 20, CheckValue(20)) + "tail");
  LoadSettings();
  EXPECT_EQ(Settings.HighScore, 20);
  EXPECT_EQ(ReadFileBytes(kFile), "");
  SaveSettings({2, false, false, 300});
  EXPECT_EQ(ReadFileBytes(kFile), RecordBytes(2, 0, 0, 300, CheckValue(300)));

  // Consulting the indicator cleared it.
  LoadSettings();
  EXPECT_EQ(ReadFileBytes(kFile).size(), 8u);
  EXPECT_EQ(Settings.HighScore, 300);
}

TEST_F(SettingsFileTest, DirectoryInItsPlaceFailsSilentlyAndTouchesNothing) {
  std::filesystem::create_directory(kFile);
  ExpectEveryOperationToFail();
  EXPECT_TRUE(std::filesystem::is_directory(kFile));
  EXPECT_TRUE(std::filesystem::is_empty(kFile));
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{kFile});
}

TEST_F(SettingsFileTest, PipeInItsPlaceIsNeitherReadNorWritten) {
  // Reading an empty pipe would wait for ever. The test keeps a record
  // waiting in it, so that a wrong read takes that record instead of hanging.
  ASSERT_EQ(mkfifo(kFile, 0644), 0);
  const int pipe_end = open(kFile, O_RDWR | O_NONBLOCK);
  ASSERT_GE(pipe_end, 0);
  const std::string waiting = RecordBytes(2, 1, 1, 500, CheckValue(500));
  ASSERT_EQ(write(pipe_end, waiting.data(), waiting.size()), 8);

  ExpectEveryOperationToFail();
  char in_pipe[16];
  const ssize_t got = read(pipe_end, in_pipe, sizeof in_pipe);
  close(pipe_end);
  ASSERT_EQ(got, 8);
  EXPECT_EQ(std::string(in_pipe, 8), waiting);
}

TEST_F(SettingsFileTest, LinkToAPlainFileIsFollowed) {
  // The user keeps the file in a folder of their own.
  std::filesystem::create_directory("mine");
  WriteFileBytes("mine/gurdo.cfg", RecordBytes(2, 1, 1, 500) + "other data");
  std::filesystem::create_symlink("mine/gurdo.cfg", kFile);
  LoadSettings();
  EXPECT_EQ(Settings.Players, 2);
  EXPECT_EQ(Settings.HighScore, 500);
  SaveSettings({1, false, false, 900});
  EXPECT_EQ(ReadFileBytes("mine/gurdo.cfg"), RecordBytes(1, 0, 0, 900) + "other data");
  StoreHighScore(1200);
  EXPECT_EQ(ReadFileBytes("mine/gurdo.cfg"), RecordBytes(1, 0, 0, 1200) + "other data");
  EXPECT_TRUE(std::filesystem::is_symlink(kFile));
}

// Whose a link and its file are decides whether the link is followed: only
// where that cannot write someone else's file, and a link that leads
// nowhere never makes its file. Run as the user and, when the tests run as
// root, as root too with "nobody" as the other user; root writes any file,
// so each file the other owns is left writable to all.
TEST_F(SettingsFileTest, LinksAreFollowedOnlyBetweenTheUsersOwnFiles) {
  struct Case {
    const char* name;
    bool users_link;
    bool file_there;
    bool users_file;
    bool followed;
  };
  const Case cases[] = {
      // name                       user's link  file   user's file  followed
      {"own link to own file",      true,        true,  true,        true},
      {"own link to other's file",  true,        true,  false,       false},
      {"other's link to own file",  false,       true,  true,        false},
      {"other's link, other's file", false,      true,  false,       false},
      {"own link to no file",       true,        false, true,        false},
  };
  const uid_t self = geteuid();
  constexpr uid_t kNobody = 65534;
  struct Runner {
    uid_t user;
    uid_t other;
  };
  std::vector<Runner> runners = {{self, self}};
  if (self == 0) runners = {{kNobody, 0}, {0, kNobody}};
  ASSERT_EQ(chmod(".", 0777), 0);  // a file made through a link could land here
  const std::string in_file = RecordBytes(2, 1, 1, 500) + "tail";
  for (const Runner& runner : runners) {
    for (const Case& c : cases) {
      if (runner.user == runner.other && (!c.users_link || !c.users_file)) continue;  // no other user
      SCOPED_TRACE(std::string(c.name) + " as uid " + std::to_string(runner.user));
      std::filesystem::remove(kFile);
      std::filesystem::remove("target");
      if (c.file_there) {
        WriteFileBytes("target", in_file);
        ASSERT_EQ(chmod("target", c.users_file ? 0644 : 0666), 0);
        const uid_t owner = c.users_file ? runner.user : runner.other;
        ASSERT_EQ(chown("target", owner, owner), 0);
      }
      std::filesystem::create_symlink("target", kFile);
      const uid_t link_owner = c.users_link ? runner.user : runner.other;
      ASSERT_EQ(lchown(kFile, link_owner, link_owner), 0);

      ClearProgramVariables();
      Settings = {3, 1, 0, 42, CheckValue(42)};
      if (runner.user != self) {
        ASSERT_EQ(seteuid(runner.user), 0);
      }
      LoadSettings();
      const SettingsRecord loaded = Settings;
      SaveSettings({1, false, false, 900});
      StoreHighScore(1200);
      if (runner.user != self) {
        ASSERT_EQ(seteuid(self), 0);
      }

      EXPECT_TRUE(std::filesystem::is_symlink(kFile));
      if (c.followed) {
        EXPECT_EQ(loaded.HighScore, 500);
        EXPECT_EQ(ReadFileBytes("target"), RecordBytes(1, 0, 0, 1200) + "tail");
      } else {
        EXPECT_EQ(loaded.HighScore, 42);
        EXPECT_EQ(std::filesystem::exists("target"), c.file_there);
        if (c.file_there) {
          EXPECT_EQ(ReadFileBytes("target"), in_file);
        }
      }
    }
  }
}

TEST_F(SettingsFileTest, LinkToWhatIsNotAPlainFileFailsSilentlyAndTouchesNothing) {
  struct Case {
    const char* name;
    void (*make_target)();
  };
  const Case cases[] = {
      {"directory", [] { std::filesystem::create_directory("target"); }},
      {"pipe", [] { ASSERT_EQ(mkfifo("target", 0644), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all("target");
    std::filesystem::remove(kFile);
    c.make_target();
    std::filesystem::create_symlink("target", kFile);
    ExpectEveryOperationToFail();
    EXPECT_TRUE(std::filesystem::is_symlink(kFile));
    EXPECT_FALSE(std::filesystem::is_regular_file("target"));
    if (std::filesystem::is_directory("target")) {
      EXPECT_TRUE(std::filesystem::is_empty("target"));
    }
  }
}

// Two copies in one directory: copy A read the file before copy B wrote a
// higher high score, then A saves. What B wrote in place is what A finds.
void WriteInPlace(const std::string& bytes) {
  const int fd = open(kFile, O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  close(fd);
}

TEST_F(SettingsFileTest, AHigherScoreAnotherCopyWroteIsKept) {
  struct Case {
    const char* name;
    std::string written_by_b;
    int32_t a_high_score;
    int32_t expected_on_disk;
  };
  const Case cases[] = {
      // name                         on disk from copy B                      A's   kept
      {"higher valid score kept",     RecordBytes(3, 1, 1, 1860),               0,    1860},
      {"lower valid score replaced",  RecordBytes(3, 1, 1, 400),                900,  900},
      {"equal score",                 RecordBytes(3, 1, 1, 900),                900,  900},
      {"wrong check byte ignored",    RecordBytes(3, 1, 1, 1860, 7),            0,    0},
      {"too many players ignored",    RecordBytes(5, 1, 1, 1860),               0,    0},
      {"short record ignored",        RecordBytes(3, 1, 1, 1860).substr(0, 7), 0,    0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(kFile);
    ClearProgramVariables();
    LoadSettings();  // A: no file yet, so an empty one is made
    WriteInPlace(c.written_by_b);
    SaveSettings({2, false, true, c.a_high_score});
    const std::string expected = RecordBytes(2, 0, 1, c.expected_on_disk);
    EXPECT_EQ(ReadFileBytes(kFile).substr(0, 8), expected);
    // The same for a high score stored during a game.
    std::filesystem::remove(kFile);
    WriteInPlace(c.written_by_b);
    StoreHighScore(c.a_high_score);
    EXPECT_EQ(ReadFileBytes(kFile).substr(0, 3), c.written_by_b.size() == 8
                                                      ? c.written_by_b.substr(0, 3)
                                                      : expected.substr(0, 3));
    EXPECT_EQ(ReadFileBytes(kFile).substr(3, 5), expected.substr(3, 5));
  }
}

// True once /proc/locks shows a request waiting for a lock on the inode.
bool LockWaiterAppears(ino_t inode) {
  const std::string wanted = ":" + std::to_string(inode) + " ";
  for (int look = 0; look < 5000; ++look) {
    const std::string locks = ReadFileBytes("/proc/locks");
    size_t at = 0;
    while ((at = locks.find("->", at)) != std::string::npos) {
      const size_t line_end = locks.find('\n', at);
      if (locks.substr(at, line_end - at).find(wanted) != std::string::npos) return true;
      at = line_end;
    }
    usleep(1000);
  }
  return false;
}

TEST_F(SettingsFileTest, ASaveWaitsWhileAnotherCopyHoldsTheFile) {
  WriteFileBytes(kFile, RecordBytes(1, 0, 0, 0));
  LoadSettings();
  // Copy B, in the middle of its own save, holds the lock.
  const int b = open(kFile, O_RDWR);
  ASSERT_GE(b, 0);
  ASSERT_EQ(flock(b, LOCK_EX), 0);
  struct stat status;
  ASSERT_EQ(fstat(b, &status), 0);
  std::thread copy_a([] { SaveSettings({4, false, false, 0}); });
  const bool waited = LockWaiterAppears(status.st_ino);
  const std::string b_record = RecordBytes(3, 1, 1, 1860);
  ASSERT_EQ(pwrite(b, b_record.data(), 8, 0), 8);
  flock(b, LOCK_UN);
  close(b);
  copy_a.join();
  EXPECT_TRUE(waited) << "the save did not wait for the lock";
  EXPECT_EQ(ReadFileBytes(kFile), RecordBytes(4, 0, 0, 1860));
}

// The file is made read-only for real. Root may write any file, so when the
// tests run as root the file operations run under the unprivileged user
// "nobody" (an effective user id only, given back at once).
TEST_F(SettingsFileTest, ReadOnlyFileIsNeitherReadNorReplaced) {
  const std::string on_disk = RecordBytes(2, 1, 1, 500, CheckValue(500));
  WriteFileBytes(kFile, on_disk);
  ASSERT_EQ(chmod(kFile, 0444), 0);
  ASSERT_EQ(chmod(".", 0755), 0);
  const bool as_root = geteuid() == 0;
  if (as_root && seteuid(65534) != 0) {
    GTEST_SKIP() << "cannot take the user id of nobody";
  }
  const int probe = open(kFile, O_RDWR);
  const int probe_errno = errno;
  if (probe >= 0) close(probe);

  Settings = {0, 0, 1, 0, 0};
  LoadSettings();
  const SettingsRecord after_load = Settings;
  SaveSettings({4, false, false, 999});
  StoreHighScore(1999);
  LoadSettings();
  const bool open_after_second_load = SettingsFile.IsOpen;

  if (as_root) {
    ASSERT_EQ(seteuid(0), 0);
  }
  ASSERT_LT(probe, 0) << "the file was writable after all";
  EXPECT_EQ(probe_errno, EACCES);
  EXPECT_EQ(after_load.Players, 0);
  EXPECT_EQ(after_load.Sound, 1);
  EXPECT_FALSE(open_after_second_load);
  EXPECT_EQ(ReadFileBytes(kFile), on_disk);
  EXPECT_EQ(Settings.HighScore, 1999);
}

// The folder the shell names (the user's data folder) holds the file; it is
// made, for the user alone, only when the file is made.
TEST_F(SettingsFileTest, ANamedFolderHoldsTheFileAndIsMadeWithIt) {
  const std::string folder = (dir.path() / "share" / "gurdo").string();
  SetSettingsFolder(folder);
  EXPECT_EQ(SettingsFilePath(), folder + "/gurdo.cfg");
  StoreHighScore(300);  // a missing file is not made, nor its folder
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "share"));
  LoadSettings();
  SaveSettings({2, true, false, 300});
  const std::string in_folder = ReadFileBytes(folder + "/gurdo.cfg");
  struct stat status;
  const int stat_result = stat(folder.c_str(), &status);
  const std::vector<std::string> names = DirectoryNames();
  SetSettingsFolder("");

  EXPECT_EQ(in_folder, RecordBytes(2, 1, 0, 300));
  ASSERT_EQ(stat_result, 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  EXPECT_EQ(names, std::vector<std::string>{"share"});
  // Without a folder the file is in the current directory again.
  EXPECT_EQ(SettingsFilePath(), "gurdo.cfg");
  LoadSettings();
  SaveSettings({1, false, false, 0});
  EXPECT_EQ(ReadFileBytes(kFile), RecordBytes(1, 0, 0, 0));
}

TEST_F(SettingsFileTest, AFreshProgramClosesTheFileAnEarlierRunLeftOpen) {
  LoadSettings();  // an earlier run that then ended through ESC in the menu
  ASSERT_TRUE(SettingsFile.IsOpen);
  const int left_open = SettingsFile.Handle;
  ClearProgramVariables();
  EXPECT_FALSE(SettingsFile.IsOpen);
  EXPECT_EQ(fcntl(left_open, F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);

  // The descriptor number may now belong to another file; the new run's
  // operations on its closed settings file must leave that one alone.
  const int other = open("other", O_RDWR | O_CREAT, 0644);
  ASSERT_EQ(write(other, "abc", 3), 3);
  SaveSettings({});
  EXPECT_EQ(lseek(other, 0, SEEK_CUR), 3);
  close(other);
  EXPECT_EQ(ReadFileBytes("other"), "abc");
  EXPECT_EQ(ReadFileBytes(kFile), "");
}

// What a recording notes as its start: the file's first bytes as the load
// would find them, or none where the load finds no file it can use, and
// the file, its time stamp and the program's state left as they were.
TEST_F(SettingsFileTest, PeekSettingsFileSeesWhatTheLoadWouldAndChangesNothing) {
  const std::string record = RecordBytes(3, 1, 0, 1234, CheckValue(1234));
  const struct {
    const char* name;
    void (*make)(const std::string& record);
    std::optional<std::string> seen;
  } cases[] = {
      {"missing", [](const std::string&) {}, std::nullopt},
      {"whole", [](const std::string& r) { WriteFileBytes(kFile, r); }, record},
      {"short", [](const std::string& r) { WriteFileBytes(kFile, r.substr(0, 3)); }, record.substr(0, 3)},
      {"empty", [](const std::string&) { WriteFileBytes(kFile, ""); }, std::string()},
      {"longer", [](const std::string& r) { WriteFileBytes(kFile, r + "tail"); }, record},
      {"directory", [](const std::string&) { std::filesystem::create_directory(kFile); }, std::nullopt},
      {"pipe", [](const std::string&) { ASSERT_EQ(mkfifo(kFile, 0644), 0); }, std::nullopt},
      {"link", [](const std::string& r) {
         WriteFileBytes("real.cfg", r);
         std::filesystem::create_symlink("real.cfg", kFile);
       }, record},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(kFile);
    c.make(record);
    struct stat before {};
    const bool exists = lstat(kFile, &before) == 0;
    const std::string bytes_before = exists && S_ISREG(before.st_mode) ? ReadFileBytes(kFile) : "";
    ClearSettingsVariables();

    EXPECT_EQ(PeekSettingsFile(), c.seen) << c.name;

    EXPECT_FALSE(SettingsFile.IsOpen) << c.name;
    EXPECT_FALSE(SettingsFile.PendingError) << c.name;
    struct stat after {};
    ASSERT_EQ(lstat(kFile, &after) == 0, exists) << c.name;
    if (!exists) continue;
    EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << c.name;
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << c.name;
    if (S_ISREG(after.st_mode)) {
      EXPECT_EQ(ReadFileBytes(kFile), bytes_before) << c.name;
    }
  }
}
