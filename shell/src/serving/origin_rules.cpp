/*
 * Derives the origin an application's assets are served under and maps addresses to and from it.
 * asset_origin builds the AssetOrigin, asking asset_host_name for a host in the http case.
 * page_address joins that origin with an app path, while asset_request_path goes back from a full
 * address to path and query once is_local_page has accepted it. Nothing here keeps state, and an
 * unusable identifier comes back as an Error.
 */
#include "serving/origin_rules.hpp"

#include <algorithm>

#include "shell/acl.hpp"

#include "text/ascii.hpp"
#include "web_app/file_names.hpp"

namespace shell {

std::string AssetOrigin::serialize() const { return scheme + "://" + host; }

Result<AssetOrigin> asset_origin(AssetServing serving, std::string_view identifier) {
  if (serving == AssetServing::custom_scheme) return AssetOrigin{"app", "localhost"};
  Result<std::string> host = asset_host_name(identifier);
  if (!host.ok()) return host.error();
  return AssetOrigin{"http", std::move(*host)};
}

std::string page_address(const AssetOrigin& origin, const PageRef& page) {
  if (const Url* url = std::get_if<Url>(&page)) return url->href();
  std::string path = std::get<AppPath>(page).path.generic_string();
  // A path that is empty or all slashes makes the search return npos, so erase clears it and the
  // result is just the origin plus "/".
  path.erase(0, path.find_first_not_of('/'));
  return origin.serialize() + "/" + path;
}

bool is_local_page(const AssetOrigin& origin, const Url& address) {
  return is_local_origin(address, origin.scheme, origin.host);
}

std::optional<std::string> asset_request_path(const AssetOrigin& origin, std::string_view address) {
  Result<Url> url = parse_url(address);
  if (!url.ok() || !is_local_page(origin, *url)) return std::nullopt;
  std::string path = url->path.empty() ? "/" : url->path;
  if (url->query) path += "?" + *url->query;
  return path;
}

Result<std::string> data_folder_name(std::string_view identifier) {
  auto refused = [identifier] {
    return Error{"the application identifier \"" + std::string(identifier) + "\" cannot name a folder"};
  };
  // The empty test must stay ahead of back(), which is undefined on an empty view.
  if (identifier.empty() || identifier == "." || identifier == ".." || identifier.back() == '.' ||
      identifier.back() == ' ') {
    return refused();
  }
  for (char c : identifier) {
    // Without the cast, bytes from 0x80 up are negative where char is signed, and UTF-8 text would
    // be refused as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == '/' || c == '\\' ||
        kRefusedInFileNames.find(c) != std::string_view::npos) {
      return refused();
    }
  }
  return std::string(identifier);
}

Result<std::string> asset_host_name(std::string_view identifier) {
  auto is_label = [](std::string_view label) {
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    return std::ranges::all_of(label, [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    });
  };
  std::string host;
  std::string_view rest = identifier;
  // Takes labels from the right: "a.B" gives "b.", then "a.", and ends as "b.a.localhost". An
  // empty identifier or a doubled dot yields an empty label, which is_label refuses.
  while (true) {
    const std::size_t dot = rest.rfind('.');
    const std::string_view label = dot == std::string_view::npos ? rest : rest.substr(dot + 1);
    if (!is_label(label)) {
      return Error{"the application identifier \"" + std::string(identifier) + "\" cannot name a host"};
    }
    for (char c : label) host += ascii::lower(c);
    host += '.';
    if (dot == std::string_view::npos) break;
    rest = rest.substr(0, dot);
  }
  return host + "localhost";
}

}  // namespace shell
