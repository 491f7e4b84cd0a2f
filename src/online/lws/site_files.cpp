// A request's path matched against the site's list, byte for byte.
#include "online/lws/site_files.h"

const SiteFile* SiteFileForPath(std::string_view path) {
  if (path == "/") path = "/index.html";
  if (path.empty() || path[0] != '/') return nullptr;
  const std::string_view name = path.substr(1);
  for (const SiteFile& file : kSiteFiles) {
    if (file.name == name) return &file;
  }
  return nullptr;
}
