// Absolute-URL parsing (WHATWG URL rules for absolute inputs without a base).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace shell {

struct Url {
  std::string scheme;    // lower case, without ":"
  std::string username;  // percent-encoded as serialised
  std::string password;
  // Serialised host: domain (lower case, ASCII only), IPv4 dotted, "[v6]", an
  // opaque host (non-special schemes), or empty ("file:///x", "sc:///x").
  // Absent when the address has no authority at all ("sc:x", "sc:/x").
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;  // absent when not given or equal to the scheme's default
  // Serialised path, e.g. "/" or "/a/b"; for an opaque path ("mailto:x") the
  // text after the scheme as is.
  std::string path;
  bool opaque_path = false;
  std::optional<std::string> query;     // without "?"
  std::optional<std::string> fragment;  // without "#"

  // The full serialisation ("href").
  [[nodiscard]] std::string href() const;
  // "scheme://host[:port]" for special schemes, "null" for opaque origins.
  [[nodiscard]] std::string origin() const;
  // Port given or the scheme's default (80 for http, 443 for https, ...).
  [[nodiscard]] std::optional<std::uint16_t> port_or_default() const;
  [[nodiscard]] bool is_special() const;

  bool operator==(const Url&) const = default;
};

// Parses an absolute URL. Fails for relative input and every validation
// failure that the URL standard treats as fatal. International domain names
// are taken in their ASCII form (see domain_to_ascii).
Result<Url> parse_url(std::string_view input);

// A domain (already percent-decoded) in the ASCII form a special URL's host
// takes. Plain ASCII is lower-cased. A domain with a label that is not plain
// ASCII, or one in "xn--" form, is an international domain name: each label
// is lower-cased (ASCII, Latin, Greek and Cyrillic capitals; no Unicode
// normalisation or mapping tables), a label that is not plain ASCII becomes
// "xn--" and its Punycode, and an "xn--" label must decode to a lower-case
// label that encodes back to it. Such a domain fails for invalid UTF-8, an
// empty label (a trailing dot, the root, is kept), a label over 63 bytes, a
// domain over 253 bytes, controls and noncharacters, and the compatibility
// forms (fullwidth letters, enclosed numbers, ...) that only the full IDNA
// mapping tables could turn into their plain letters. The full stops U+3002,
// U+FF0E and U+FF61 separate labels as "." does; the soft hyphen and other
// invisible marks the mapping drops are dropped.
Result<std::string> domain_to_ascii(std::string_view domain);

// Punycode (RFC 3492) of a label's code points, without the "xn--" prefix;
// nothing when the result would overflow. Decoding fails for text that is not
// a well-formed Punycode encoding of valid code points.
std::optional<std::string> punycode_encode(std::u32string_view label);
std::optional<std::u32string> punycode_decode(std::string_view encoded);

// The default port of a special scheme ("http" -> 80), nothing otherwise.
std::optional<std::uint16_t> default_port(std::string_view scheme);

}  // namespace shell
