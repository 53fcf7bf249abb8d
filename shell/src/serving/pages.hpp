// Pages the shell shows itself (not the application's): compiled in, served
// under the shell's own origin at kShellPagePrefix + name.
#pragma once

#include <optional>
#include <string_view>

#include "shell/assets.hpp"
#include "shell/config.hpp"
#include "serving/origin_rules.hpp"

namespace shell {

inline constexpr std::string_view kShellPagePrefix = "/__shell/";

// The page shown when the web application's renderer keeps failing: says so,
// with a Retry button that starts the application again.
inline constexpr std::string_view kProcessFailedPage = "/__shell/process-failed.html";

// The page shown in place of the web application while it cannot be reached:
// says so, counts down to the next attempt, with a Retry button. Its query
// carries the address, the delay in seconds and the application's name.
inline constexpr std::string_view kOfflinePage = "/__shell/offline.html";

// The page shown in place of a top-level load whose secure connection failed
// its checks: the connection is not private, why, and a button back to the
// web application. Its query carries the address, the reasons, the address
// to go back to and the application's name.
inline constexpr std::string_view kCertificatePage = "/__shell/certificate.html";

// Whether `address` is the shell's page at `page` (kOfflinePage, ...) under
// the asset origin, whatever its query and fragment.
bool is_shell_page(const AssetOrigin& origin, std::string_view address, std::string_view page);

// The HTML of the shell page at a request path (query and fragment ignored);
// nothing for any other path.
std::optional<std::string_view> shell_page(std::string_view request_path);

// What a request to the shell's asset origin gets, on every backend: a path
// under kShellPagePrefix is the shell's own, its page or nothing (the app's
// assets never answer there, so an asset cannot pose as a shell page); any
// other path is the app's, by the serving rule (serve_asset). Nothing means
// "not found".
std::optional<AssetResponse> serve_origin_request(const AssetProvider& assets, std::string_view request_path,
                                                  std::string_view webview_origin, const SecuritySettings& security);

}  // namespace shell
