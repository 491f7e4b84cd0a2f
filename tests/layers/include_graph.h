// The include graph of the folders under src/: which folder includes
// headers of which, and what breaks the layer order.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A layer of the program: its top folder under src/ and its level, 0 at the
// bottom. A folder may include headers of lower levels only; folders of one
// level stand side by side and include none of each other.
struct LayerLevel {
  std::string_view folder;
  int level;
};

// Folder-to-folder edges, "game" -> "console", "shell" -> "machine/sim":
// a file's folder relative to the root and the folder of each header it
// includes in quotes. Includes within one folder make no edge.
using IncludeEdges = std::set<std::pair<std::string, std::string>>;
IncludeEdges FindIncludeEdges(const std::filesystem::path& root);

// What breaks the order, one line each: an edge up or sideways, an edge out
// of the machine layer into the program, a folder of no known layer, a
// cycle of folders. Empty when the graph keeps the order.
std::vector<std::string> LayerProblems(const IncludeEdges& edges,
                                       const std::vector<LayerLevel>& layers);
