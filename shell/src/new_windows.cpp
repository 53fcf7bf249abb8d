/*
 * Filters a requested address down to one a user action asked for, with an http, https or mailto
 * scheme, and returns it as the parser writes it out.
 */
#include "shell/new_windows.hpp"

#include "shell/url.hpp"

namespace shell {

std::optional<std::string> browser_address(std::string_view requested, Initiator initiator) {
  if (initiator != Initiator::user) return std::nullopt;
  Result<Url> url = parse_url(requested);
  if (!url.ok()) return std::nullopt;
  if (url->scheme != "http" && url->scheme != "https" && url->scheme != "mailto") return std::nullopt;
  // A mailto address has no host to require.
  if (url->scheme != "mailto" && (!url->host || url->host->empty())) return std::nullopt;
  return url->href();
}

}  // namespace shell
