/*
 * Finds a built-in HTML page by its exact, case-sensitive path in a small fixed table; an unknown
 * path gives nullopt.
 */
#include "shell/pages.hpp"

#include <array>
#include <utility>

#include "shell_pages.hpp"

namespace shell {

std::optional<std::string_view> shell_page(std::string_view request_path) {
  // Cuts at whichever of "?" and "#" comes first, so a query does not defeat the match.
  if (auto cut = request_path.find_first_of("?#"); cut != std::string_view::npos) {
    request_path = request_path.substr(0, cut);
  }
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 2> pages{{
      {kProcessFailedPage, scripts::kProcessFailedHtml},
      {kOfflinePage, scripts::kOfflineHtml},
  }};
  for (const auto& [path, html] : pages) {
    if (request_path == path) return html;
  }
  return std::nullopt;
}

}  // namespace shell
