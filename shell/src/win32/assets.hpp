// Asset serving on Windows: the app's assets and the shell's own pages reach
// the web view over http, under a host of the application's own (the core's
// asset_origin for http), answered from the web view's resource requests by
// the core's rule for the origin (serve_origin_request).
#pragma once

#include <string>
#include <string_view>

#include "shell/assets.hpp"
#include "serving/origin_rules.hpp"

namespace shell::win32 {

// The response header block for CreateWebResourceResponse, one
// "Name: value" line per header.
std::wstring response_headers(const AssetResponse& response);

}  // namespace shell::win32
