// Whole runs replayed from scripts: each tests/golden/NAME.script must give
// exactly NAME.expected. tools/regen-golden regenerates them on purpose.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/run_sim.h"
#include "support/temp_dir.h"

namespace {

const std::filesystem::path kGoldenDir = std::filesystem::path(GURDO_SOURCE_DIR) / "tests/golden";

std::string ReadText(const std::filesystem::path& path) {
  // Binary mode keeps line ends as they are, since the comparison is byte for byte. A file that
  // cannot be opened reads as empty text.
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The first line where two outputs part, for a readable failure.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  std::istringstream a(expected);
  std::istringstream b(actual);
  std::string line_a;
  std::string line_b;
  for (int line = 1;; ++line) {
    // Both are read before either is judged, so an output that ends early is seen on the line
    // where it ends.
    const bool more_a = static_cast<bool>(std::getline(a, line_a));
    const bool more_b = static_cast<bool>(std::getline(b, line_b));
    if (!more_a && !more_b) return "no difference";
    // The second test catches an output that has ended while the other's next line holds the same
    // text as line_a or line_b still does, such as an empty line.
    if (line_a != line_b || more_a != more_b) {
      return "line " + std::to_string(line) + ":\n  expected: " + (more_a ? line_a : "(end)") +
             "\n  actual:   " + (more_b ? line_b : "(end)");
    }
  }
}

}  // namespace

TEST(Golden, EveryScriptGivesItsExpectedOutput) {
  int scripts = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kGoldenDir)) {
    if (entry.path().extension() != ".script") continue;
    ++scripts;
    const std::string script = ReadText(entry.path());
    std::filesystem::path expected_path = entry.path();
    expected_path.replace_extension(".expected");
    ASSERT_TRUE(std::filesystem::exists(expected_path)) << expected_path;
    // Made anew for each script, so no run sees files left by another, whatever order the
    // directory is listed in.
    ScopedTempDir dir;  // a first start: no gurdo.cfg
    const SimRun run = RunScript(script);
    EXPECT_EQ(run.status, 0) << entry.path() << run.err;
    const std::string expected = ReadText(expected_path);
    // Compared as a bool so that a failure prints the first differing line, not both whole
    // outputs.
    EXPECT_TRUE(run.out == expected)
        << entry.path().filename() << " differs at " << FirstDifference(expected, run.out);
  }
  // Without this, a directory with no scripts would pass.
  EXPECT_GT(scripts, 0);
}
