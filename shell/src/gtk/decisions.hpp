// The GTK backend's own decision, kept free of GTK so that it can be tested
// without a window: whether a navigation waits for the loader page's paint.
// The rules both backends share (origin, envelope, sender, window size and
// states) are the core's.
#pragma once

#include <string_view>

#include "serving/origin_rules.hpp"

namespace shell::gtk {

// The script world that holds the transport and its message channel.
inline constexpr const char* kBridgeWorld = "shell-bridge";
inline constexpr const char* kBridgeChannel = "shell";

// Whether a navigation waits before it goes on. WebKit paints nothing of a
// document that starts a navigation before its own load has finished, and
// may not paint one that starts it between the end of its load and its
// first paint, so the loader page, which moves on as soon as it is parsed,
// could go unseen: the window would stay blank until the web application's
// first document arrives. A
// navigation away from one of the shell's pages (by address) therefore
// waits until that page has been painted once; one within the shell's pages,
// or from any other page, goes on at once.
bool hold_navigation(const AssetOrigin& assets, std::string_view committed_uri, std::string_view target_uri,
                     bool painted);

}  // namespace shell::gtk
