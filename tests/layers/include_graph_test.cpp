// The layer order of the folders under src/, as the build declares it in
// src/layers.txt: machine at the bottom, then console, glyphs, settings,
// then the game, the calculator and the setup menu side by side, then the
// shell; inside the machine layer its interface, then the shared front-end
// pieces, then the machines' parts and the machines. No folder includes a
// header of a level above it or beside it, the machine layer includes no
// program header, and the folders include each other in no cycle. The
// checker itself is tried first on small trees that break the order in
// each way.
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
       {{"console/a.cpp", "#include \"console/a.h\"\n#include \"machine/machine.h\"\n#include <vector>\n"},
        {"shell/b.cpp", "#include \"machine/sim/sim.h\"\n  #  include \"game/game.h\"\n"},
        {"machine/sim/sim.cpp", "#include \"machine/machine.h\"\n#include \"machine/text/f.h\"\n"}},
       {}},
      {"upward",
       {{"glyphs/board.cpp", "#include \"game/state.h\"\n"}},
       {"glyphs -> game: game is not below glyphs"}},
      {"sideways",
       {{"setup/menu.cpp", "#include \"game/state.h\"\n"}},
       {"setup -> game: game is not below setup"}},
      {"out of the machine layer",
       {{"machine/sim/sim.cpp", "#include \"console/pc.h\"\n"}},
       {"machine/sim -> console: the machine layer includes a program header"}},
      {"by a relative path",
       {{"console/screen.cpp", "#include \"../shell/shell.h\"\n"}},
       {"console -> shell: shell is not below console"}},
      {"a folder of no layer",
       {{"extra/x.cpp", "#include \"console/screen.h\"\n"}},
       {"extra: a folder of no layer"}},
      {"a cycle inside the machine layer",
       {{"machine/sim/a.h", "#include \"machine/input/b.h\"\n"},
        {"machine/input/b.h", "#include \"machine/sim/a.h\"\n"}},
       {"machine/input -> machine/sim: machine/sim is not below machine/input",
        "cycle: machine/input -> machine/sim -> machine/input"}},
      {"upward inside the machine layer",
       {{"machine/machine.cpp", "#include \"machine/text/cp437.h\"\n"},
        {"machine/sdl_audio/s.cpp", "#include \"machine/realtime/r.h\"\n#include \"machine/window/w.h\"\n"}},
       {"machine -> machine/text: machine/text is not below machine",
        "machine/sdl_audio -> machine/window: machine/window is not below machine/sdl_audio"}},
      {"sideways inside the machine layer",
       {{"machine/window/w.cpp", "#include \"machine/terminal/t.h\"\n"},
        {"machine/realtime/r.cpp", "#include \"../sim/s.h\"\n"}},
       {"machine/realtime -> machine/sim: machine/sim is not below machine/realtime",
        "machine/window -> machine/terminal: machine/terminal is not below machine/window"}},
      {"downward inside the machine layer",
       {{"machine/browser/page/p.cpp", "#include \"machine/browser/b.h\"\n#include \"machine/realtime/r.h\"\n"},
        {"machine/terminal/t.cpp", "#include \"machine/sdl_audio/s.h\"\n#include \"machine/machine.h\"\n"}},
       {}},
      {"a machine folder of no level",
       {{"machine/extra/x.cpp", "#include \"machine/machine.h\"\n"}},
       {"machine/extra: a folder of no level in machine"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProblemsOfTree(c.files), c.problems) << c.what;
  }
}

TEST(IncludeGraphTest, ReadsTheLevelsAndRefusesALineItCannotRead) {
  ScopedTempDir dir;
  std::ofstream("levels.txt") << "# bottom first\n\n0 machine\n  1 machine/text  \n2 console\n";
  const std::vector<LayerLevel> layers = ReadLayerLevels("levels.txt");
  ASSERT_EQ(layers.size(), 3u);
  EXPECT_EQ(layers[1].folder, "machine/text");
  EXPECT_EQ(layers[1].level, 1);
  EXPECT_EQ(layers[2].folder, "console");
  for (const char* bad : {"machine\n", "1\n", "1 console extra\n", "-1 console\n", "x console\n"}) {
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
  EXPECT_EQ(edges.count({"shell", "machine/sim"}), 1u);
  EXPECT_EQ(edges.count({"game", "settings"}), 1u);
  // Inside the machine layer too: the terminal reaches the SDL speaker.
  EXPECT_EQ(edges.count({"machine/terminal", "machine/sdl_audio"}), 1u);
  EXPECT_EQ(LayerProblems(edges, DeclaredLayers()), std::vector<std::string>());
}

}  // namespace
