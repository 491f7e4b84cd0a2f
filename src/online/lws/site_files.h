// The page's site as the host serves it beside its room: a fixed list of
// the site's own files, each asked for by its exact name, and nothing else.
#pragma once

#include <string_view>

struct SiteFile {
  std::string_view name;       // in the site's folder
  std::string_view mime_type;  // sent as the Content-Type
};

// Every file the site has, as web/site_files.txt lists them: the page, the
// program, the page's scripts and styles, its manifest, icons and service
// worker.
inline constexpr SiteFile kSiteFiles[] = {
#include "online/lws/site_files_table.inc"
};

// The file a request's path (without its query) asks for: "/" is the
// page, "/NAME" the file NAME of the list; nullptr for any other path,
// however it is spelt (no decoding, no folders, no other names).
const SiteFile* SiteFileForPath(std::string_view path);
