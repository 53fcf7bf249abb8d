// The envelope a page's transport wraps each bridge request in, read the same
// way on every backend, and the rule for who sent it:
//   {"url": "<the sending document's location.href>",
//    "top": <whether that document is the web view's top-level document>,
//    "doc": "<the document's random identity>",
//    "request": "<the request text, unread>"}
// Replies and events go back to the document the identity names.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "shell/acl.hpp"
#include "bridge/bridge.hpp"
#include "serving/origin_rules.hpp"

namespace shell::bridge {

struct Envelope {
  std::string url;
  bool top = false;
  std::string document;
  std::string request;
};

// The longest envelope a transport makes around a request the bridge accepts
// (kMaxMessageBytes of UTF-8): writing the request into the envelope at most
// doubles it (each quote and backslash gains one), and the other fields add
// a little. It bounds the envelope's UTF-16 length and its UTF-8 length
// alike.
inline constexpr std::size_t kMaxEnvelopeLength = 2 * kMaxMessageBytes + 4096;
// How much of a longer text is read: the fields before the request, and the
// request's id, come first.
inline constexpr std::size_t kEnvelopeStartLength = 64 * 1024;

// A text that is no envelope: the error reply for the request inside (with
// its id when the text shows it), and the document to give it to when the
// text names one; without a document only a channel that answers the
// message itself (WebKit's) can deliver the reply.
struct BadEnvelope {
  std::string reply;
  std::optional<std::string> document;
};

// Reads an envelope within the bridge's limits: nothing nested is built, a
// document identity is 1 to 64 lower-case hexadecimal digits (32 from the
// transports), and a text longer than kMaxEnvelopeLength is read from its
// first kEnvelopeStartLength bytes only (read_overlong_envelope).
std::variant<Envelope, BadEnvelope> read_envelope(std::string_view text);

// For a text longer than kMaxEnvelopeLength of which a backend took only the
// start: the too-large error, with the request's id when the start shows it,
// for the document the start names.
BadEnvelope read_overlong_envelope(std::string_view start);

// The origin a request is judged by, on every backend. Local only when the
// web view's top-level document sent it, the sender's address is a page of
// the shell (`sender_uri`: what the platform reports, where a page cannot
// change it), and the web view's address at its last commit is one too
// (`committed_uri`): a request that a remote page sent before a navigation
// to the shell's origin stays remote, one that a local page sent but that
// arrives after a remote commit is remote as well, and frames are never
// local. The origin's address is the sender's.
PageOrigin sender_origin(const AssetOrigin& assets, std::string_view sender_uri, bool top,
                         std::string_view committed_uri);

}  // namespace shell::bridge
