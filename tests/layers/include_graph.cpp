// Reads the quoted includes of every source file under a root and checks
// the folder graph against the layer levels.
#include "layers/include_graph.h"

#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

// The text between the quotes of an `#include "..."` line, or empty.
std::string QuotedInclude(const std::string& line) {
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return {};
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return {};
  const size_t open = line.find_first_not_of(" \t", at + 7);
  if (open == std::string::npos || line[open] != '"') return {};
  const size_t close = line.find('"', open + 1);
  if (close == std::string::npos) return {};
  return line.substr(open + 1, close - open - 1);
}

// The top folder: the layer a folder belongs to.
std::string TopFolder(const std::string& folder) { return folder.substr(0, folder.find('/')); }

const LayerLevel* FindLayer(const std::vector<LayerLevel>& layers, const std::string& folder) {
  for (const LayerLevel& layer : layers) {
    if (layer.folder == TopFolder(folder)) return &layer;
  }
  return nullptr;
}

// One cycle through `from`, as "a -> b -> a", found by a depth-first walk.
bool FindCycle(const std::map<std::string, std::set<std::string>>& next, const std::string& at,
               std::vector<std::string>& path, std::set<std::string>& done, std::string& cycle) {
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != at) continue;
    for (size_t k = i; k < path.size(); ++k) cycle += path[k] + " -> ";
    cycle += at;
    return true;
  }
  if (done.count(at) != 0) return false;
  path.push_back(at);
  const auto found = next.find(at);
  if (found != next.end()) {
    for (const std::string& to : found->second) {
      if (FindCycle(next, to, path, done, cycle)) return true;
    }
  }
  path.pop_back();
  done.insert(at);
  return false;
}

}  // namespace

IncludeEdges FindIncludeEdges(const fs::path& root) {
  IncludeEdges edges;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const fs::path& file = entry.path();
    if (!entry.is_regular_file() || (file.extension() != ".h" && file.extension() != ".cpp")) continue;
    const fs::path folder = file.parent_path().lexically_relative(root);
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      const std::string included = QuotedInclude(line);
      if (included.empty()) continue;
      // A path that starts with a dot is taken from the including folder;
      // every other one from the root, as the include roots give it.
      fs::path header = included[0] == '.' ? (folder / included) : fs::path(included);
      header = header.lexically_normal();
      const std::string to = header.parent_path().generic_string();
      const std::string from = folder.generic_string();
      if (to.empty() || to == from) continue;
      edges.insert({from, to});
    }
  }
  return edges;
}

std::vector<std::string> LayerProblems(const IncludeEdges& edges,
                                       const std::vector<LayerLevel>& layers) {
  std::vector<std::string> problems;
  std::set<std::string> unknown;
  std::map<std::string, std::set<std::string>> next;
  for (const auto& [from, to] : edges) {
    next[from].insert(to);
    const LayerLevel* from_layer = FindLayer(layers, from);
    const LayerLevel* to_layer = FindLayer(layers, to);
    if (from_layer == nullptr) unknown.insert(TopFolder(from));
    if (to_layer == nullptr) unknown.insert(TopFolder(to));
    if (from_layer == nullptr || to_layer == nullptr || from_layer == to_layer) continue;
    if (from_layer->level == 0) {
      problems.push_back(from + " -> " + to + ": the machine layer includes a program header");
    } else if (to_layer->level >= from_layer->level) {
      problems.push_back(from + " -> " + to + ": " + std::string(to_layer->folder) +
                         " is not below " + std::string(from_layer->folder));
    }
  }
  for (const std::string& folder : unknown) problems.push_back(folder + ": a folder of no layer");
  std::set<std::string> done;
  for (const auto& [from, to] : next) {
    std::vector<std::string> path;
    std::string cycle;
    if (FindCycle(next, from, path, done, cycle)) {
      problems.push_back("cycle: " + cycle);
      break;
    }
  }
  return problems;
}
