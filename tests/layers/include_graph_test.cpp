// The layer order of the folders under src/, as the build declares it in
// src/layers.txt: the PC at the bottom, then console, glyphs, settings,
// then the game, the calculator and the setup menu side by side, then the
// screen reading, online play, the front ends and the shell; inside a
// layer its own folders by their levels. No folder includes a header of a
// level above it or beside it, the PC includes no program header, and the
// folders include each other in no cycle. The checker itself is tried first
// on small trees that break the order in each way.
#include "layers/include_graph.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The file the build reads its layer order from.
std::vector<LayerLevel> DeclaredLayers() { return ReadLayerLevels(GURDO_LAYERS_FILE); }

struct SourceFile {
  const char* path;
  const char* text;
};

std::vector<std::string> ProblemsOfTree(const std::vector<SourceFile>& files) {
  const std::vector<LayerLevel> layers = DeclaredLayers();
  ScopedTempDir dir;
  for (const SourceFile& file : files) {
    const fs::path path = fs::current_path() / file.path;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << file.text;
  }
  return LayerProblems(FindIncludeEdges(fs::current_path()), layers);
}

TEST(IncludeGraphTest, FindsEveryWayOfBreakingTheOrder) {
  struct Case {
    const char* what;
    std::vector<SourceFile> files;
    std::vector<std::string> problems;
  };
  const Case cases[] = {
      {"downward only",
       {{"console/a.cpp", "#include \"console/a.h\"\n#include \"pc/machine.h\"\n#include <vector>\n"},
        {"shell/b.cpp", "#include \"pc/sim/sim.h\"\n  #  include \"game/game.h\"\n"},
        {"pc/sim/sim.cpp", "#include \"pc/machine.h\"\n#include \"pc/text/f.h\"\n"}},
       {}},
      {"upward",
       {{"glyphs/board.cpp", "#include \"game/state.h\"\n"}},
       {"glyphs -> game: game is not below glyphs"}},
      {"sideways",
       {{"setup/menu.cpp", "#include \"game/state.h\"\n"}},
       {"setup -> game: game is not below setup"}},
      {"out of the PC",
       {{"pc/sim/sim.cpp", "#include \"console/pc.h\"\n"}},
       {"pc/sim -> console: the PC includes a program header"}},
      {"online play reaching into a front end",
       {{"online/page/r.cpp", "#include \"frontends/page/page_calls.h\"\n"}},
       {"online/page -> frontends/page: frontends is not below online"}},
      {"by a relative path",
       {{"console/screen.cpp", "#include \"../shell/shell.h\"\n"}},
       {"console -> shell: shell is not below console"}},
      {"a folder of no layer",
       {{"extra/x.cpp", "#include \"console/screen.h\"\n"}},
       {"extra: a folder of no layer"}},
      {"a cycle inside the PC",
       {{"pc/sim/a.h", "#include \"pc/input/b.h\"\n"},
        {"pc/input/b.h", "#include \"pc/sim/a.h\"\n"}},
       {"pc/input -> pc/sim: pc/sim is not below pc/input",
        "cycle: pc/input -> pc/sim -> pc/input"}},
      {"upward inside a layer",
       {{"pc/machine.cpp", "#include \"pc/text/cp437.h\"\n"},
        {"frontends/sdl/s.cpp", "#include \"pc/realtime/r.h\"\n#include \"frontends/window/w.h\"\n"}},
       {"frontends/sdl -> frontends/window: frontends/window is not below frontends/sdl",
        "pc -> pc/text: pc/text is not below pc"}},
      {"sideways inside a layer",
       {{"frontends/window/w.cpp", "#include \"frontends/terminal/t.h\"\n"},
        {"pc/realtime/r.cpp", "#include \"../sim/s.h\"\n"}},
       {"frontends/window -> frontends/terminal: frontends/terminal is not below frontends/window",
        "pc/realtime -> pc/sim: pc/sim is not below pc/realtime"}},
      {"downward inside a layer",
       {{"frontends/page/p.cpp", "#include \"frontends/sdl/b.h\"\n#include \"pc/realtime/r.h\"\n"},
        {"frontends/terminal/t.cpp", "#include \"frontends/sdl/s.h\"\n#include \"online/device/d.h\"\n"}},
       {}},
      {"a folder of no level inside a layer",
       {{"pc/extra/x.cpp", "#include \"pc/machine.h\"\n"}},
       {"pc/extra: a folder of no level in pc"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProblemsOfTree(c.files), c.problems) << c.what;
  }
}

TEST(IncludeGraphTest, ReadsTheLevelsAndRefusesALineItCannotRead) {
  ScopedTempDir dir;
  std::ofstream("levels.txt") << "# bottom first\n\n0 pc\n  1 pc/text  \n2 console\n";
  const std::vector<LayerLevel> layers = ReadLayerLevels("levels.txt");
  ASSERT_EQ(layers.size(), 3u);
  EXPECT_EQ(layers[1].folder, "pc/text");
  EXPECT_EQ(layers[1].level, 1);
  EXPECT_EQ(layers[2].folder, "console");
  for (const char* bad : {"pc\n", "1\n", "1 console extra\n", "-1 console\n", "x console\n"}) {
    std::ofstream("bad.txt") << bad;
    EXPECT_THROW(ReadLayerLevels("bad.txt"), std::runtime_error) << bad;
  }
  EXPECT_THROW(ReadLayerLevels("missing.txt"), std::runtime_error);
}

TEST(IncludeGraphTest, TheProgramKeepsTheLayerOrder) {
  const IncludeEdges edges = FindIncludeEdges(fs::path(GURDO_SOURCE_DIR) / "src");
  std::cout << "folder-to-folder includes under src/:\n";
  for (const auto& [from, to] : edges) std::cout << "  " << from << " -> " << to << '\n';
  // The graph this check reads is the real one: the shell reaches the
  // simulated machine, the game the settings file.
  EXPECT_EQ(edges.count({"shell", "pc/sim"}), 1u);
  EXPECT_EQ(edges.count({"game", "settings"}), 1u);
  // Inside a layer too: the terminal reaches the SDL speaker.
  EXPECT_EQ(edges.count({"frontends/terminal", "frontends/sdl"}), 1u);
  EXPECT_EQ(LayerProblems(edges, DeclaredLayers()), std::vector<std::string>());
}

}  // namespace
