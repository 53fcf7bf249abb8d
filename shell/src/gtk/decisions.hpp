// The GTK backend's own decisions, kept free of GTK so that they can be
// tested without a window: where a bridge message came from, and whether a
// navigation waits for the loader page's paint. The rules both backends share
// (origin, window size and states) are the core's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/acl.hpp"
#include "shell/config.hpp"
#include "shell/origin_rules.hpp"
#include "shell/result.hpp"

namespace shell::gtk {

// The shell's own origin for assets: a custom scheme with a fixed host.
inline constexpr AssetOrigin kAssetOrigin{"app", "localhost"};

// The script world that holds the transport and its message channel.
inline constexpr const char* kBridgeWorld = "shell-bridge";
inline constexpr const char* kBridgeChannel = "shell";

// What the transport in the shell's script world sends with each request.
struct Envelope {
  std::string url;       // location.href of the sending document, read in that world
  bool top = false;      // the sending document is the web view's top-level document
  std::string document;  // random identity of the sending document
  std::string request;   // the page's request text, unread
};

Result<Envelope> parse_envelope(std::string_view text);

// The origin a request is judged by. Local only when the top-level document
// sent it, its address (as its own script world reads it, which page
// scripts cannot change) is a page of the shell, and the web view's
// committed address is one too: a request that a remote page sent before a
// navigation to the shell's origin stays remote; a request that a local page
// sent but that arrives after the web view committed a remote page is
// judged remote as well; frames are never local.
PageOrigin sender_origin(const Envelope& envelope, std::string_view committed_uri);

// Whether a navigation waits before it goes on. WebKit paints nothing of a
// document that starts a navigation before its own load has finished, and
// may not paint one that starts it between the end of its load and its
// first paint, so the loader page, which moves on as soon as it is parsed,
// could go unseen: the window would stay blank until the web application's
// first document arrives. A
// navigation away from one of the shell's pages (by address) therefore
// waits until that page has been painted once; one within the shell's pages,
// or from any other page, goes on at once.
bool hold_navigation(std::string_view committed_uri, std::string_view target_uri, bool painted);

}  // namespace shell::gtk
