// The layer order of the folders under src/: machine at the bottom, then
// console, glyphs, settings, then the game, the calculator and the setup
// menu side by side, then the shell. No folder includes a header of a layer
// above it or beside it, the machine layer includes no program header, and
// the folders include each other in no cycle. The checker itself is tried
// first on small trees that break the order in each way.
#include "layers/include_graph.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::vector<LayerLevel> kProgramLayers = {
    {"machine", 0}, {"console", 1}, {"glyphs", 2}, {"settings", 3},
    {"game", 4},    {"calc", 4},    {"setup", 4},  {"shell", 5},
};

struct SourceFile {
  const char* path;
  const char* text;
};

std::vector<std::string> ProblemsOfTree(const std::vector<SourceFile>& files) {
  ScopedTempDir dir;
  for (const SourceFile& file : files) {
    const fs::path path = fs::current_path() / file.path;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << file.text;
  }
  return LayerProblems(FindIncludeEdges(fs::current_path()), kProgramLayers);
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
        {"machine/sim/sim.cpp", "#include \"machine/machine.h\"\n#include \"machine/frontend/f.h\"\n"}},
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
       {{"machine/sim/a.h", "#include \"machine/frontend/b.h\"\n"},
        {"machine/frontend/b.h", "#include \"machine/sim/a.h\"\n"}},
       {"cycle: machine/frontend -> machine/sim -> machine/frontend"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProblemsOfTree(c.files), c.problems) << c.what;
  }
}

TEST(IncludeGraphTest, TheProgramKeepsTheLayerOrder) {
  const IncludeEdges edges = FindIncludeEdges(fs::path(GURDO_SOURCE_DIR) / "src");
  std::cout << "folder-to-folder includes under src/:\n";
  for (const auto& [from, to] : edges) std::cout << "  " << from << " -> " << to << '\n';
  // The graph this check reads is the real one: the shell reaches the
  // simulated machine, the game the settings file.
  EXPECT_EQ(edges.count({"shell", "machine/sim"}), 1u);
  EXPECT_EQ(edges.count({"game", "settings"}), 1u);
  EXPECT_EQ(LayerProblems(edges, kProgramLayers), std::vector<std::string>());
}

}  // namespace
