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
  std::string host;      // serialised host: domain (lower case, IDNA-free ASCII), IPv4 dotted, or "[v6]"; empty if none
  std::optional<std::uint16_t> port;  // absent when not given or equal to the scheme's default
  std::string path;      // serialised path, e.g. "/" or "/a/b"; opaque path for non-special schemes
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
// failure that the URL standard treats as fatal.
Result<Url> parse_url(std::string_view input);

}  // namespace shell
