// The bridge's page scripts, put together for a backend to inject at the
// start of every document: the shared constants (shell/src/bridge/constants.js,
// with the shell's values filled in), then the script itself, the whole
// inside a function of its own so that nothing but what a script puts on
// `window` on purpose reaches the page.
#pragma once

#include <string>
#include <string_view>

namespace shell::bridge {

enum class PageScript {
  invoke,              // the page's world: window.__SHELL_INTERNALS__
  transport_webkit,    // WebKitGTK: the shell's own script world
  transport_webview2,  // WebView2: the page's world, after invoke
};

std::string page_script(PageScript which);

}  // namespace shell::bridge
