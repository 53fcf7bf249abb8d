// The bridge's transport over WebView2's message channel: what the page's
// transport posts, who sent it, and what the shell posts back.
#pragma once

#include <cstddef>
#include <optional>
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

// The longest envelope the transport makes around a request the bridge
// accepts (kMaxMessageBytes of UTF-8): writing the request into the envelope
// at most doubles it (each quote and backslash gains one), and the document
// id and the keys add a little. It bounds the envelope's UTF-16 length and
// its UTF-8 length alike; a longer text is read from its start only.
inline constexpr std::size_t kMaxEnvelopeLength = 2 * bridge::kMaxMessageBytes + 4096;
// How much of a longer text is read: the document id and the request's id
// come first.
inline constexpr std::size_t kEnvelopeStartLength = 64 * 1024;

// The whole envelope, up to kMaxEnvelopeLength bytes.
Result<Envelope> parse_envelope(std::string_view text);

// What to post back for a text longer than kMaxEnvelopeLength, from its
// start: the bridge's too-large error, with the request's id when the start
// shows it, for the document the start names; nothing when it names none.
std::optional<std::string> overlong_reply(std::string_view start);

// What the shell posts back to a document, as text for PostWebMessageAsString.
std::string reply_message(std::string_view document, std::string_view reply);
std::string event_message(std::string_view document, std::string_view event);

// The origin a request is judged by, from the sending document's address as
// the engine reports it: local only for pages of the asset origin `assets`.
PageOrigin sender_origin(const AssetOrigin& assets, std::string_view source_uri);

}  // namespace shell::win32
