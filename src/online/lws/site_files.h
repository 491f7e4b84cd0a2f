// The page's site as the host serves it beside its room: a fixed list of
// the site's own files, each asked for by its exact name, and nothing else.
#pragma once

#include <string_view>

struct SiteFile {
  std::string_view name;       // in the site's folder
  std::string_view mime_type;  // sent as the Content-Type
};

// Every file the site has: the page, the program, the page's scripts and
// styles, its manifest, icons and service worker.
inline constexpr SiteFile kSiteFiles[] = {
    {"index.html", "text/html; charset=utf-8"},
    {"gurdo.js", "text/javascript; charset=utf-8"},
    {"gurdo.wasm", "application/wasm"},
    {"gurdo_page.js", "text/javascript; charset=utf-8"},
    {"gurdo_pads.js", "text/javascript; charset=utf-8"},
    {"gurdo_touch.js", "text/javascript; charset=utf-8"},
    {"gurdo_join.js", "text/javascript; charset=utf-8"},
    {"gurdo_touch.css", "text/css; charset=utf-8"},
    {"manifest.webmanifest", "application/manifest+json"},
    {"service_worker.js", "text/javascript; charset=utf-8"},
    {"icon-180.png", "image/png"},
    {"icon-192.png", "image/png"},
    {"icon-512.png", "image/png"},
};

// The file a request's path (without its query) asks for: "/" is the
// page, "/NAME" the file NAME of the list; nullptr for any other path,
// however it is spelt (no decoding, no folders, no other names).
const SiteFile* SiteFileForPath(std::string_view path);
