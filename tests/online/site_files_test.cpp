// The host's site: every file the page asks for, with the type it is used
// as, and nothing else by any spelling.
#include "online/lws/site_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string SourceFile(const std::string& name) {
  std::ifstream in(std::string(GURDO_SOURCE_DIR) + "/web/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every file the page's HTML and manifest ask for, with the type it must
// come with to be used as asked: a style sheet, the manifest, an icon (the
// page's scripts are written into it from the site's list by the build, and
// the page's own tests load them).
std::vector<std::pair<std::string, std::string>> FilesThePageAsksFor() {
  std::vector<std::pair<std::string, std::string>> files;
  const std::string page = SourceFile("index.html.in");
  const std::regex tag(R"(<(script|link)\b([^>]*)>)");
  const std::regex src(R"re(\bsrc="([^"]+)")re");
  const std::regex href(R"re(\bhref="([^"]+)")re");
  const std::regex rel(R"re(\brel="([^"]+)")re");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), tag); it != std::sregex_iterator(); ++it) {
    const std::string attributes = (*it)[2];
    std::smatch name;
    std::smatch kind;
    if ((*it)[1] == "script") {
      if (std::regex_search(attributes, name, src)) files.emplace_back(name[1], "text/javascript; charset=utf-8");
      continue;
    }
    if (!std::regex_search(attributes, name, href) || !std::regex_search(attributes, kind, rel)) continue;
    if (kind[1] == "stylesheet") files.emplace_back(name[1], "text/css; charset=utf-8");
    if (kind[1] == "manifest") files.emplace_back(name[1], "application/manifest+json");
    if (kind[1] == "icon" || kind[1] == "apple-touch-icon") files.emplace_back(name[1], "image/png");
  }
  const std::string manifest = SourceFile("manifest.webmanifest");
  const std::regex icon(R"re("src":\s*"([^"]+)",[^}]*"type":\s*"([^"]+)")re");
  for (auto it = std::sregex_iterator(manifest.begin(), manifest.end(), icon); it != std::sregex_iterator(); ++it) {
    files.emplace_back((*it)[1], (*it)[2]);
  }
  return files;
}

TEST(SiteFilesTest, EveryFileThePageAsksForComesWithTheTypeItIsUsedAs) {
  std::vector<std::pair<std::string, std::string>> files = FilesThePageAsksFor();
  ASSERT_GE(files.size(), 6u) << "the page's style sheet, manifest and icons";
  // The page's scripts load the program (the build's gurdo.js, which
  // compiles gurdo.wasm as it streams in) and register the service worker.
  files.emplace_back("gurdo.js", "text/javascript; charset=utf-8");
  files.emplace_back("gurdo.wasm", "application/wasm");
  files.emplace_back("service_worker.js", "text/javascript; charset=utf-8");
  for (const auto& [name, type] : files) {
    const SiteFile* found = SiteFileForPath("/" + name);
    ASSERT_NE(found, nullptr) << name;
    EXPECT_EQ(found->mime_type, type) << name;
  }
  // The site's root is the page.
  const SiteFile* page = SiteFileForPath("/");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->name, "index.html");
  EXPECT_EQ(page->mime_type, "text/html; charset=utf-8");
}

TEST(SiteFilesTest, AnythingElseIsRefused) {
  const char* const refused[] = {
      "",                          // no path
      "index.html",                // not from the root
      "//index.html",              // a folder's name left empty
      "/./index.html",             // the same file by another way
      "/../index.html",            // out of the site
      "/../../etc/passwd",
      "/%2e%2e/etc/passwd",        // encoded, left as it is
      "/%2E%2E%2Fetc%2Fpasswd",
      "/index%2ehtml",
      "/etc/passwd",               // an absolute path of the machine
      "/\\etc\\passwd",            // backslashes
      "/..\\index.html",
      "/icons/",                   // a listing
      "/site/",
      "/index.html/",              // a file as a folder
      "/index.html/..",
      "/INDEX.HTML",               // the names are exact
      "/index.html ",
      "/gurdo.cfg",                // other files of the machine or the build
      "/CMakeCache.txt",
      "/service_worker.js.in",
      "/new",
  };
  for (const char* path : refused) EXPECT_EQ(SiteFileForPath(path), nullptr) << path;
  // A NUL inside the path, which a C string would cut off.
  EXPECT_EQ(SiteFileForPath(std::string_view("/index.html\0.png", 16)), nullptr);
}

}  // namespace
