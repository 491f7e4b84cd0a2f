// Reads the quoted includes of every source file under a root and checks
// the folder graph against the layer levels.
#include "layers/include_graph.h"

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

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

// The deepest folder with a level that holds `folder`: the folder itself or
// one of its parents. Null when none has a level.
const LayerLevel* FindLevel(const std::vector<LayerLevel>& layers, const std::string& folder) {
  const LayerLevel* best = nullptr;
  for (const LayerLevel& layer : layers) {
    const bool holds = folder == layer.folder ||
                       (folder.size() > layer.folder.size() && folder.starts_with(layer.folder) &&
                        folder[layer.folder.size()] == '/');
    if (holds && (best == nullptr || layer.folder.size() > best->folder.size())) best = &layer;
  }
  return best;
}

// Whether some folder inside the layer `top` has a level of its own.
bool HasInnerLevels(const std::vector<LayerLevel>& layers, const std::string& top) {
  for (const LayerLevel& layer : layers) {
    if (layer.folder.starts_with(top + "/")) return true;
  }
  return false;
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

std::vector<LayerLevel> ReadLayerLevels(const fs::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error(file.string() + ": cannot be read");
  std::vector<LayerLevel> layers;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream words(line);
    LayerLevel layer;
    std::string rest;
    if (!(words >> rest) || rest[0] == '#') continue;
    words.clear();
    words.str(line);
    if (!(words >> layer.level >> layer.folder) || (words >> rest) || layer.level < 0) {
      throw std::runtime_error(file.string() + ":" + std::to_string(number) +
                               ": not a level and a folder: " + line);
    }
    layers.push_back(layer);
  }
  return layers;
}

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
  std::set<std::string> unlevelled;
  std::map<std::string, std::set<std::string>> next;
  for (const auto& [from, to] : edges) {
    next[from].insert(to);
    const LayerLevel* from_layer = FindLayer(layers, from);
    const LayerLevel* to_layer = FindLayer(layers, to);
    if (from_layer == nullptr) unknown.insert(TopFolder(from));
    if (to_layer == nullptr) unknown.insert(TopFolder(to));
    for (const std::string& folder : {from, to}) {
      const std::string top = TopFolder(folder);
      if (folder != top && FindLevel(layers, folder) == FindLayer(layers, folder) &&
          HasInnerLevels(layers, top)) {
        unlevelled.insert(folder);
      }
    }
    if (from_layer == nullptr || to_layer == nullptr) continue;
    if (from_layer == to_layer) {
      // Within one layer the folders' own levels rank them; the layer's top
      // folder is below every folder inside it.
      const std::string top = TopFolder(from);
      if (!HasInnerLevels(layers, top)) continue;
      const LayerLevel* from_level = FindLevel(layers, from);
      const LayerLevel* to_level = FindLevel(layers, to);
      if (from_level == to_level) continue;
      const int from_rank = from_level == from_layer ? 0 : from_level->level;
      const int to_rank = to_level == from_layer ? 0 : to_level->level;
      if (to_rank >= from_rank) {
        problems.push_back(from + " -> " + to + ": " + to_level->folder + " is not below " +
                           from_level->folder);
      }
      continue;
    }
    if (from_layer->level == 0) {
      problems.push_back(from + " -> " + to + ": the PC includes a program header");
    } else if (to_layer->level >= from_layer->level) {
      problems.push_back(from + " -> " + to + ": " + to_layer->folder + " is not below " +
                         from_layer->folder);
    }
  }
  for (const std::string& folder : unknown) problems.push_back(folder + ": a folder of no layer");
  for (const std::string& folder : unlevelled) {
    problems.push_back(folder + ": a folder of no level in " + TopFolder(folder));
  }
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
