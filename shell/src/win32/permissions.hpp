// Permission requests on Windows: the runtime's own prompt stays for what the
// web application's origin may be asked (the core's rule, judged by the
// top-level document, as on Linux); every other kind, and every request
// while another origin is at the top, is denied without asking.
#pragma once

#include <string_view>

#include "shell/url.hpp"
#include "win32/webview2.hpp"

namespace shell::win32 {

// The core's permission bit for a kind the runtime reports.
unsigned permission_of(COREWEBVIEW2_PERMISSION_KIND kind);

// The state to give a request of `kind` while the web view's top-level
// document is at `top_document` (the web view's Source, never the address
// the runtime reports for the request, which is a frame's for a frame):
// DEFAULT (the runtime asks the user) or DENY.
COREWEBVIEW2_PERMISSION_STATE permission_state(COREWEBVIEW2_PERMISSION_KIND kind, std::string_view top_document,
                                               const Url* web_app);

}  // namespace shell::win32
