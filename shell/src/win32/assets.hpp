// Asset serving on Windows: the app's assets and the shell's own pages reach
// the web view over http, under a host of the application's own
// (asset_host_name), answered from the web view's resource requests.
#pragma once

#include <string>
#include <string_view>

#include "shell/assets.hpp"
#include "shell/origin_rules.hpp"

namespace shell::win32 {

// The asset origin under `host`.
inline AssetOrigin asset_origin_at(std::string_view host) { return {"http", host}; }

// The response header block for CreateWebResourceResponse, one
// "Name: value" line per header.
std::wstring response_headers(const AssetResponse& response);

}  // namespace shell::win32
