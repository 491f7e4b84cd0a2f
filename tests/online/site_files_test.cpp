// The host's site: only the listed files, by their exact names.
#include "online/lws/site_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SiteFilesTest, EveryListedFileByItsExactName) {
  for (const SiteFile& file : kSiteFiles) {
    const SiteFile* found = SiteFileForPath("/" + std::string(file.name));
    ASSERT_NE(found, nullptr) << file.name;
    EXPECT_EQ(found->name, file.name);
  }
  const SiteFile* page = SiteFileForPath("/");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->name, "index.html");
  EXPECT_EQ(page->mime_type, "text/html; charset=utf-8");
  EXPECT_EQ(SiteFileForPath("/gurdo.wasm")->mime_type, "application/wasm");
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
