// The seat tokens' files: kept for the user alone, one a room address,
// locked while a program holds the seat, forgotten at the run's end, none
// without a runtime folder.
#include "online/device/seat_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

class SeatFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/gurdo-seats-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

const std::string kRoom = "ws://10.0.0.1:7681/ROOM1";
const std::string kToken(32, 'c');

TEST_F(SeatFilesTest, ATokenIsKeptForTheUserAloneAndForgottenAtTheEnd) {
  {
    SeatFiles seats(dir_.c_str());
    EXPECT_EQ(seats.Load(kRoom), "");
    seats.Store(kRoom, kToken);
    EXPECT_EQ(seats.Load(kRoom), kToken);
  }
  const std::string path = SeatFiles(dir_.c_str()).PathOf(kRoom);
  EXPECT_EQ(path, dir_ + "/gurdo/room-ws___10.0.0.1_7681_ROOM1");
  struct stat file {};
  ASSERT_EQ(stat(path.c_str(), &file), 0);
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((dir_ + "/gurdo").c_str(), &file), 0);
  EXPECT_EQ(file.st_mode & 0777, 0700u);
  // The program started again finds it; another room does not.
  SeatFiles again(dir_.c_str());
  EXPECT_EQ(again.Load("ws://10.0.0.1:7681/ROOM2"), "");
  EXPECT_EQ(again.Load(kRoom), kToken);
  again.Store(kRoom, "");
  EXPECT_FALSE(std::filesystem::exists(path));
}

// Two programs of one user in the same room at once: the second neither
// takes the first's token nor writes over it, until the first is gone.
TEST_F(SeatFilesTest, ASeatHeldByOneProgramIsNotAnothers) {
  auto first = std::make_unique<SeatFiles>(dir_.c_str());
  first->Store(kRoom, kToken);
  SeatFiles second(dir_.c_str());
  EXPECT_EQ(second.Load(kRoom), "");
  second.Store(kRoom, std::string(32, 'd'));
  first.reset();
  EXPECT_EQ(second.Load(kRoom), kToken);
}

TEST_F(SeatFilesTest, NoRuntimeFolderKeepsNothing) {
  for (const char* runtime : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
    SeatFiles seats(runtime);
    seats.Store(kRoom, kToken);
    EXPECT_EQ(seats.Load(kRoom), "");
    EXPECT_EQ(seats.PathOf(kRoom), "");
  }
  // A link where the folder should be keeps nothing either.
  std::filesystem::create_directory(dir_ + "/elsewhere");
  std::filesystem::create_directory_symlink(dir_ + "/elsewhere", dir_ + "/linked");
  std::filesystem::create_directory(dir_ + "/linked-runtime");
  std::filesystem::create_directory_symlink(dir_ + "/elsewhere", dir_ + "/linked-runtime/gurdo");
  SeatFiles linked((dir_ + "/linked-runtime").c_str());
  linked.Store(kRoom, kToken);
  EXPECT_TRUE(std::filesystem::is_empty(dir_ + "/elsewhere"));
}

}  // namespace
