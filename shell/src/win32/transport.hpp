// The bridge's transport over WebView2's message channel: what the page's
// transport posts, who sent it, and what the shell posts back.
#pragma once

#include <string>
#include <string_view>

#include "shell/bridge.hpp"
#include "shell/origin_rules.hpp"

namespace shell::win32 {

// What the page's transport posts: {"doc": "<document id>", "request": "<text>"}.
struct Envelope {
  std::string document;
  std::string request;
};
Result<Envelope> parse_envelope(std::string_view text);

// What the shell posts back to a document, as text for PostWebMessageAsString.
std::string reply_message(std::string_view document, std::string_view reply);
std::string event_message(std::string_view document, std::string_view event);

// The origin a request is judged by, from the sending document's address as
// the engine reports it: local only for pages of the asset origin `assets`.
PageOrigin sender_origin(const AssetOrigin& assets, std::string_view source_uri);

}  // namespace shell::win32
