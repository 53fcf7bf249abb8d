/*
 * Decides whether a navigation from an asset page to a non-asset address is held.
 */
#include "paint_hold.hpp"

namespace shell::gtk {

bool hold_navigation(const AssetOrigin& assets, std::string_view committed_uri, std::string_view target_uri,
                     bool painted) {
  // Asset-to-asset moves are never held, painted or not.
  return !painted && asset_request_path(assets, committed_uri) && !asset_request_path(assets, target_uri);
}

}  // namespace shell::gtk
