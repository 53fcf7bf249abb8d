// The web view's top-level loads on Windows, fed to its rules
// (view/rules.hpp) as they start and end, and the rules' answers carried
// out: when a top-level load of the web application fails at the network
// level, the window shows the shell's own page in its
// place, which counts down and tries again on a growing interval; a
// top-level load of another origin that fails its certificate checks gets
// the shell's certificate page the same way; the origin bar follows the
// document a load leaves shown. Here the engine's reports become the core's
// words. The page replaces the failed entry and its retry replaces the
// page, so the window's history keeps one entry.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "web_app/offline_page.hpp"
#include "win32/webview2.hpp"

namespace shell::win32 {

// How the engine's report of a failed navigation counts for the offline page.
LoadFailure load_failure(COREWEBVIEW2_WEB_ERROR_STATUS status);
// What the engine's report says of the certificate (certificate_page.hpp).
unsigned certificate_problems(COREWEBVIEW2_WEB_ERROR_STATUS status);

// The script that replaces the document shown now with `address`, one of
// the shell's pages: it takes the failed document's history entry.
std::wstring replace_script(std::string_view address);

}  // namespace shell::win32
