// The origin comparison the web application's policies share (the offline
// page, permissions): an address's origin, and whether an origin is the web
// application's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/url.hpp"

namespace shell::web_app_origin {

// The origin of an address, or nothing when it has none to compare ("null").
inline std::optional<std::string> origin_of(std::string_view uri) {
  Result<Url> url = parse_url(uri);
  if (!url.ok()) return std::nullopt;
  std::string origin = url->origin();
  if (origin == "null") return std::nullopt;
  return origin;
}

inline bool same_origin(std::string_view origin, const Url& web_app) {
  std::string app = web_app.origin();
  return app != "null" && origin == app;
}

}  // namespace shell::web_app_origin
