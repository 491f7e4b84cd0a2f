// The include graph of the folders under src/: which folder includes
// headers of which, and what breaks the layer order.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A folder under src/ and its level, 0 at the bottom. A top folder is a
// layer of the program; a deeper one, "pc/sim", is a level within its
// layer, above the layer's own top folder. A folder may include headers of
// lower levels only; folders of one level stand side by side and include
// none of each other.
struct LayerLevel {
  std::string folder;
  int level;
};

// The levels as the build declares them, one "LEVEL FOLDER" a line, '#'
// starting a comment line. Throws std::runtime_error on a line it cannot
// read, or when the file cannot be opened.
std::vector<LayerLevel> ReadLayerLevels(const std::filesystem::path& file);

// Folder-to-folder edges, "game" -> "console", "shell" -> "pc/sim":
// a file's folder relative to the root and the folder of each header it
// includes in quotes. Includes within one folder make no edge.
using IncludeEdges = std::set<std::pair<std::string, std::string>>;
IncludeEdges FindIncludeEdges(const std::filesystem::path& root);

// What breaks the order, one line each: an edge up or sideways between
// layers or between the folders of one layer, an edge out of the PC
// into the program, a folder of no known layer, a folder of no level
// in a layer whose folders have levels, a cycle of folders. Empty when the graph keeps the order.
std::vector<std::string> LayerProblems(const IncludeEdges& edges,
                                       const std::vector<LayerLevel>& layers);
