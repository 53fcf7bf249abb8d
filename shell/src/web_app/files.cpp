/*
 * Both answers depend on the address alone: one matches it against the asset origin, the other
 * reads its scheme.
 */
#include "web_app/files.hpp"

#include "shell/url.hpp"

namespace shell {

bool page_takes_drops(const AssetOrigin& origin, std::string_view committed_uri) {
  return !asset_request_path(origin, committed_uri);
}

bool allows_top_level_load(std::string_view target_uri) {
  Result<Url> target = parse_url(target_uri);
  return !target.ok() || target->scheme != "file";
}

}  // namespace shell
