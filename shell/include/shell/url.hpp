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
// failure that the URL standard treats as fatal. Domains that are not plain
// ASCII (or carry "xn--" labels) would need IDNA tables: they are rejected.
Result<Url> parse_url(std::string_view input);

// The default port of a special scheme ("http" -> 80), nothing otherwise.
std::optional<std::uint16_t> default_port(std::string_view scheme);

}  // namespace shell
