// The scene read back from the screens the program draws on the simulated
// machine: the menu and its choices, the calculator, every board with its
// seats' keys, and the two questions.
#include "assist/screen_scene.h"

#include "assist/scene_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/sim/sim_script.h"
#include "pc/text/key_text.h"
#include "support/run_sim.h"
#include "support/temp_dir.h"

namespace {

// The scene at the end of a script run on a fresh program.
Scene SceneAfter(const std::string& script) {
  ScopedTempDir dir;
  const SimRun run = RunScript(script + "raw\n");
  std::vector<uint8_t> screen(kScreenBytes, 0);
  EXPECT_TRUE(ScreenFromRawDump(run.out, screen.data())) << run.err;
  return ReadScene(screen.data());
}

// A game of `players` from the fresh menu (which opens on RPN), past the
// board's and the first stage's opening waits.
std::string GameOf(int players) {
  std::string script = "wait 40\n";
  for (int i = 0; i < players; ++i) script += "type {right}\n";
  return script + "type \\r\nwait 100\n";
}

TEST(ScreenScene, EveryBoardWithItsSeatsKeys) {
  struct Case {
    int players;
    std::vector<SeatLegend> seats;
  };
  const Case cases[] = {
      {1, {{"QUAS", "OPKL"}}},
      {2, {{"QWAS", "RTDF"}, {"U7J4", "P/L*"}}},
      {3, {{"CV", "BN"}, {"QW", "ZX"}, {"3M", "9O"}}},
      {4, {{"CV", "BN"}, {"QW", "ZX"}, {"3M", "9O"}, {"7U", "RE"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.players);
    const Scene scene = SceneAfter(GameOf(c.players));
    ASSERT_EQ(scene.kind, SceneKind::kGame);
    ASSERT_EQ(scene.seat_count, c.players);
    for (int s = 0; s < c.players; ++s) {
      EXPECT_EQ(scene.seats[s].aim_keys, c.seats[s].aim_keys) << "seat " << s + 1;
      EXPECT_EQ(scene.seats[s].fire_keys, c.seats[s].fire_keys) << "seat " << s + 1;
    }
    EXPECT_EQ(scene.question, SceneQuestion::kNone);
  }
  // A seat's keys as a keyboard sends them: the first of each, unshifted.
  const Scene two = SceneAfter(GameOf(2));
  EXPECT_EQ(SeatAimKey(two, 1), "q");
  EXPECT_EQ(SeatFireKey(two, 2), "p");
  EXPECT_EQ(SeatAimKey(two, 3), "");
  // As the page reads it: seat 4 at the top edge, its keys ready to type.
  const std::string four = SceneJson(SceneAfter(GameOf(4)));
  EXPECT_NE(four.find("{\"seat\":4,\"aim\":\"7U\",\"fire\":\"RE\",\"aimKeys\":\"7\",\"fireKeys\":\"r\","
                      "\"edge\":\"top\"}"),
            std::string::npos)
      << four;
  EXPECT_NE(four.find("\"question\":\"\""), std::string::npos) << four;
}

TEST(ScreenScene, TheQuestionsOverTheBoard) {
  EXPECT_EQ(SceneAfter(GameOf(3) + "type \\e\nwait 10\n").question, SceneQuestion::kQuit);
  // Yes to quitting: the results, then the Try Again question.
  const Scene after = SceneAfter(GameOf(3) + "type \\e\nwait 10\ntype y\nwait 60\n");
  EXPECT_EQ(after.kind, SceneKind::kGame);
  EXPECT_EQ(after.question, SceneQuestion::kTryAgain);
  // No to it: back to the game, no question.
  EXPECT_EQ(SceneAfter(GameOf(1) + "type \\e\nwait 10\ntype n\nwait 2\n").question, SceneQuestion::kNone);
}

TEST(ScreenScene, TheMenuItsChoicesAndTheCalculator) {
  const Scene menu = SceneAfter("wait 40\n");
  ASSERT_EQ(menu.kind, SceneKind::kMenu);
  EXPECT_EQ(menu.menu.row, 1);
  EXPECT_EQ(menu.menu.players, 0);
  EXPECT_EQ(menu.menu.mode, 2);
  EXPECT_EQ(menu.menu.sound, 2);
  // The keys that reach a choice, typed, reach it.
  MenuChoices want = menu.menu;
  std::string keys = MenuKeysTo(want, 1, 3);
  want.players = 3;
  keys += MenuKeysTo({1, 3, 2, 2}, 3, 1);
  want.row = 3;
  want.sound = 1;
  keys += MenuKeysTo({3, 3, 2, 1}, 2, 1);
  want.row = 2;
  want.mode = 1;
  const Scene moved = SceneAfter("wait 40\ntype " + KeyText(keys) + "\nwait 2\n");
  ASSERT_EQ(moved.kind, SceneKind::kMenu);
  EXPECT_EQ(moved.menu.row, want.row);
  EXPECT_EQ(moved.menu.players, want.players);
  EXPECT_EQ(moved.menu.mode, want.mode);
  EXPECT_EQ(moved.menu.sound, want.sound);

  EXPECT_EQ(SceneAfter("wait 40\ntype \\r\nwait 5\n").kind, SceneKind::kCalculator);
  const std::vector<uint8_t> blank(kScreenBytes, 0);
  EXPECT_EQ(ReadScene(blank.data()).kind, SceneKind::kOther);
}

}  // namespace
