// Permission requests on Windows, under the core's rule as on Linux: while
// the web application's origin is at the top, what it may be asked
// (notifications, microphone, camera, clipboard reading, location) is put to
// the user in the client's own question, naming the origin and what it asks;
// the answer holds until the client ends. Every other request is denied
// without asking. No answer is saved in the engine's profile.
#pragma once

#include <string_view>

#include "web_app/permissions.hpp"
#include "shell/url.hpp"
#include "win32/webview2.hpp"

namespace shell::win32 {

// The core's permission bit for a kind the runtime reports.
unsigned permission_of(COREWEBVIEW2_PERMISSION_KIND kind);

// Whether a request of `kind` while the web view's top-level document is at
// `top_document` (the web view's Source, never the address the runtime
// reports for the request, which is a frame's for a frame) is put to the
// user or denied.
PermissionRule permission_rule_for(COREWEBVIEW2_PERMISSION_KIND kind, std::string_view top_document, const Url* web_app);

}  // namespace shell::win32
