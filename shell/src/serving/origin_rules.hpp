// The shell's own origin for assets and what follows from it, for any scheme
// and host a backend serves its assets under: the address a window's first
// page loads from, the asset path a request to that origin asks for, and
// whether a page counts as local (one of the shell's pages).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/config.hpp"
#include "shell/url.hpp"

namespace shell {

struct AssetOrigin {
  std::string scheme;  // lower case, without ":"
  std::string host;    // lower case
  // "scheme://host"
  [[nodiscard]] std::string serialize() const;
  bool operator==(const AssetOrigin&) const = default;
};

// How a backend's engine takes the shell's assets.
enum class AssetServing {
  custom_scheme,  // a scheme of the shell's own, registered with the engine (WebKitGTK)
  http_host,      // http under a host the engine hands back to the shell (WebView2)
};

// The shell's asset origin, the one rule both backends ask:
//   custom_scheme: "app://localhost", the same for every application (the
//                  engine keeps each application's data in its own folder);
//   http_host:     "http://" + asset_host_name(identifier).
// An identifier that names no host is an error for http_host.
Result<AssetOrigin> asset_origin(AssetServing serving, std::string_view identifier);

// The address a web view first loads: an app path under the asset origin
// (leading slashes dropped, anything after the path kept as written), or an
// absolute address as given.
std::string page_address(const AssetOrigin& origin, const PageRef& page);

// The path and query ("/a/b?x") a request to the asset origin asks for, or
// nothing when the address is not at that origin: another scheme or host, a
// port other than the scheme's default, user info. Scheme and host compare
// without regard to case; the fragment never reaches a server, so it is
// dropped; an empty path is "/".
std::optional<std::string> asset_request_path(const AssetOrigin& origin, std::string_view address);

// Whether a page at `address` is one of the shell's own pages.
bool is_local_page(const AssetOrigin& origin, const Url& address);

// The name of the folder the engine keeps the application's data in, under
// the user's data and cache folders: the application identifier, when it can
// name one folder on every platform (not empty, not "." or "..", no path
// separator, none of the characters Windows refuses in names, no control
// characters, no trailing dot or space).
Result<std::string> data_folder_name(std::string_view identifier);

// The host the shell serves its assets under where the engine takes them over
// http (WebView2): the application identifier's labels in reverse order, in
// lower case, under ".localhost", whose names never leave the machine
// ("ai.vanto.desktop" -> "desktop.vanto.ai.localhost"). An identifier whose
// labels cannot be host labels (1 to 63 letters, digits and inner hyphens)
// names no host.
Result<std::string> asset_host_name(std::string_view identifier);

}  // namespace shell
