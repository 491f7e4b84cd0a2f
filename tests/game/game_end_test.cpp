// The game end: the final line of every seat, the high score raised seat by
// seat and stored in the real settings file at once, and the end tune.
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/state.h"
#include "game_fixture.h"
#include "settings/settings.h"
#include "support/file_bytes.h"

namespace {

const char* const kFile = "gurdo.cfg";


// Counts the times the file is closed after being opened for writing: each
// store opens and closes it once. The openings are watched as well, because
// the kernel merges two like events in a row into one.
class WriteCounter {
 public:
  WriteCounter() {
    fd_ = inotify_init1(IN_NONBLOCK);
    inotify_add_watch(fd_, kFile, IN_OPEN | IN_CLOSE_WRITE);
  }
  ~WriteCounter() { close(fd_); }
  int Count() {
    char buffer[4096];
    int count = 0;
    for (;;) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return count;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if ((event->mask & IN_CLOSE_WRITE) != 0) ++count;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int fd_ = -1;
};

class GameEndTest : public GameFixture {
 protected:
  // A board for the seats, with their scores and whether they are still in.
  void EndWith(const std::vector<int32_t>& scores, const std::vector<bool>& active) {
    ChooseGame(static_cast<int16_t>(scores.size()));
    StartGame();
    for (int16_t s = 1; s <= Game.PlayerCount; ++s) {
      Seats[s].Score = scores[static_cast<size_t>(s - 1)];
      Seats[s].Active = active[static_cast<size_t>(s - 1)];
    }
  }
};

}  // namespace

TEST_F(GameEndTest, FinalLinesShowRankStillInMarkAndScore) {
  struct Case {
    std::vector<int32_t> scores;
    std::vector<bool> active;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{120, 120, 80, 0},
       {true, true, false, true},
       {"1\x01   120", "1\x01   120", "3     80", "4\x01     0"}},
      {{300, 250}, {false, true}, {"1    300", "2\x01   250"}},
      {{50}, {true}, {" \x01    50"}},
      {{50}, {false}, {"      50"}},
      {{10, 20, 30}, {false, false, true}, {"3     10", "2     20", "1\x01    30"}},
  };
  for (const Case& c : cases) {
    EndWith(c.scores, c.active);
    const PanelReader reader(sim);
    FinishGame();
    for (int16_t s = 1; s <= Game.PlayerCount; ++s) {
      EXPECT_EQ(reader.Text(sim, s), c.lines[static_cast<size_t>(s - 1)]) << "seat " << s;
    }
  }
}

TEST_F(GameEndTest, EndTuneFollowsTheLinesAndKeepsItsTimeWithSoundOff) {
  for (const bool sound : {true, false}) {
    Restart();
    EndWith({10}, {true});
    Game.SoundOn = sound;
    const uint64_t start = sim.ElapsedTicks();
    FinishGame();
    EXPECT_EQ(sim.ElapsedTicks() - start, 37u);
    int high_tones = 0;
    int openings = 0;
    for (const TickedSpeakerEvent& call : sim.SpeakerCalls()) {
      if (call.tick < start) continue;
      high_tones += call.kind == SpeakerEvent::kTone && call.divisor == 530;
      openings += call.kind == SpeakerEvent::kOn;
    }
    EXPECT_EQ(high_tones, 3);
    EXPECT_EQ(openings, sound ? 6 : 0);
  }
}

TEST_F(GameEndTest, HighScoreIsRaisedSeatBySeatAndStoredOncePerRaise) {
  struct Case {
    const char* name;
    int32_t in_memory;  // the high score when the game ends
    int32_t on_disk;
    std::vector<int32_t> scores;
    std::vector<bool> handicap;
    int32_t new_high;
    int32_t new_on_disk;
    int stores;
  };
  const Case cases[] = {
      {"two raises", 200, 200, {300, 400}, {false, false}, 400, 400, 2},
      {"one raise", 200, 200, {400, 300}, {false, false}, 400, 400, 1},
      {"equal score", 200, 100, {200, 150}, {false, false}, 200, 100, 0},
      {"handicap best", 200, 100, {500, 150}, {true, false}, 200, 100, 0},
      {"handicap best, unmarked raise", 200, 100, {500, 300}, {true, false}, 300, 300, 1},
      {"four seats", 0, 0, {10, 40, 30, 50}, {false, false, false, true}, 40, 40, 2},
  };
  for (const Case& c : cases) {
    WriteFileBytes(kFile, RecordBytes(2, 1, 1, c.on_disk) + "tail");
    WriteCounter writes;
    EndWith(c.scores, std::vector<bool>(c.scores.size(), true));
    for (int16_t s = 1; s <= Game.PlayerCount; ++s) Seats[s].Handicap = c.handicap[static_cast<size_t>(s - 1)];
    Game.HighScore = c.in_memory;
    FinishGame();
    EXPECT_EQ(Game.HighScore, c.new_high) << c.name;
    EXPECT_EQ(ReadFileBytes(kFile), RecordBytes(2, 1, 1, c.new_on_disk) + "tail") << c.name;
    EXPECT_EQ(writes.Count(), c.stores) << c.name;
    // A marked seat is ranked like any other.
    if (c.handicap[0]) {
      EXPECT_EQ(Seats[1].Rank, 1) << c.name;
    }
  }
}

TEST_F(GameEndTest, MissingFileIsNotMadeAndTheHighScoreStaysInMemory) {
  EndWith({250}, {false});
  FinishGame();
  EXPECT_EQ(Game.HighScore, 250);
  EXPECT_FALSE(std::filesystem::exists(kFile));
}
