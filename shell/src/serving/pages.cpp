/*
 * Answers requests to the shell's origin, choosing between compiled-in pages and the application's
 * assets. serve_origin_request tests the path against the reserved prefix, then hands it to
 * serve_asset or looks it up through shell_page. is_shell_page works from a full address instead,
 * using asset_request_path to check the origin first.
 */
#include "serving/pages.hpp"

#include <array>
#include <utility>

#include "shell_pages.hpp"

namespace shell {

bool is_shell_page(const AssetOrigin& origin, std::string_view address, std::string_view page) {
  std::optional<std::string> path = asset_request_path(origin, address);
  // With no query, find returns npos and substr keeps the whole path.
  return path && std::string_view(*path).substr(0, path->find('?')) == page;
}

std::optional<std::string_view> shell_page(std::string_view request_path) {
  if (auto cut = request_path.find_first_of("?#"); cut != std::string_view::npos) {
    request_path = request_path.substr(0, cut);
  }
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> pages{{
      {kProcessFailedPage, scripts::kProcessFailedHtml},
      {kOfflinePage, scripts::kOfflineHtml},
      {kCertificatePage, scripts::kCertificateHtml},
  }};
  for (const auto& [path, html] : pages) {
    if (request_path == path) return html;
  }
  return std::nullopt;
}

std::optional<AssetResponse> serve_origin_request(const AssetProvider& assets, std::string_view request_path,
                                                  std::string_view webview_origin, const SecuritySettings& security) {
  // By the path as sent and as the serving rule reads it ("/%5F_shell/" is
  // the same key), so that no spelling reaches an asset there.
  const bool shells = request_path.starts_with(kShellPagePrefix) ||
                      asset_key_for_request(request_path).starts_with(kShellPagePrefix);
  if (!shells) return serve_asset(assets, request_path, webview_origin, security);
  std::optional<std::string_view> page = shell_page(request_path);
  if (!page) return std::nullopt;
  AssetResponse response;
  // Copies the HTML, since shell_page returns only a view of it.
  response.body.assign(page->begin(), page->end());
  response.content_type = "text/html";
  return response;
}

}  // namespace shell
