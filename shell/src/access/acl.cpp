// Access control: label and address patterns, origin classification and the
// admission decision for script-bridge requests.
#include "shell/acl.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

#include "text/ascii.hpp"

namespace shell {
namespace {

// Printable form of an arbitrary text for messages: control bytes and bytes
// outside ASCII as \xNN.
std::string quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  // The cast to unsigned comes first because plain char may be signed: a byte such as 0xc3 would
  // otherwise be negative, pass for a control byte and index kHex out of range. Quotes and
  // backslashes also go out as hex (\x22, \x5c), so a bare quote in the output only marks the
  // start or the end.
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x7f || c == '"' || c == '\\') {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xf];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

// Bytes from 0x80 up do not count as control, so UTF-8 text passes in labels and paths.
bool is_control(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x20 || b == 0x7f;
}

bool is_domain_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// A domain or IPv4 address in the form the URL parser serialises hosts:
// lower case, non-empty labels separated by single dots.
bool is_plain_host(std::string_view host) {
  // Upper case is refused rather than folded: UrlPattern::matches compares bytes with a host that
  // is already lower case, so a pattern for "Example.com" could never match.
  if (host.empty() || host.front() == '.' || host.back() == '.') return false;
  if (host.find("..") != std::string_view::npos) return false;
  return std::ranges::all_of(host, is_domain_char);
}

bool is_ipv6_host(std::string_view host) {
  // Looks at the brackets and the characters between them, not at the address grammar. The
  // shortest text let through has four characters, as in "[::]".
  if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
  const auto inner = host.substr(1, host.size() - 2);
  return std::ranges::all_of(inner, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == ':' || c == '.';
  });
}

}  // namespace

// ------------------------------------------------------------ LabelPattern

Result<LabelPattern> LabelPattern::compile(std::string_view text) {
  // An empty pattern is an error, so a compiled one always holds at least one character.
  if (text.empty()) return make_error("label pattern is empty");
  LabelPattern pattern;
  pattern.text_ = std::string(text);
  bool wildcard = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (is_control(c)) {
      return make_error("label pattern " + quoted(text) + " contains a control character");
    }
    // literal_ and kinds_ run in parallel, one entry per pattern character: 'l' for a character
    // that stands for itself, '*' or '?' for a wildcard. The kind is what tells an escaped star
    // from a real one, since both store '*' in literal_.
    char kind = 'l';
    if (c == '\\') {
      if (i + 1 == text.size()) {
        return make_error("label pattern " + quoted(text) + " ends in a lone backslash");
      }
      // The escaped character keeps kind 'l' whatever it is, so "\*" matches a star alone. It
      // skips the check at the top of the loop and therefore needs its own control test.
      c = text[++i];
      if (is_control(c)) {
        return make_error("label pattern " + quoted(text) + " contains a control character");
      }
    } else if (c == '*' || c == '?') {
      kind = c;
      wildcard = true;
    }
    // Runs of stars are one star.
    if (kind == '*' && !pattern.kinds_.empty() && pattern.kinds_.back() == '*') continue;
    pattern.literal_ += c;
    pattern.kinds_ += kind;
  }
  // Empty kinds_ is the mark for "no wildcard", which matches answers with a plain comparison.
  if (!wildcard) pattern.kinds_.clear();
  return pattern;
}

bool LabelPattern::matches(std::string_view label) const {
  if (kinds_.empty()) return label == literal_;
  // Greedy scan with a single backtrack point at the last star: linear in
  // the label for each star, so no input can make it explode.
  constexpr std::size_t none = std::string::npos;
  // For "a*c" against "abcc": 'a' matches, the star is noted at label position 1, 'b' fails
  // against 'c' and the star grows to take it. The first 'c' then matches but leaves one character
  // over, so the star grows again and the last 'c' ends both texts together.
  const std::size_t n = kinds_.size();
  std::size_t p = 0;
  std::size_t s = 0;
  std::size_t star_p = none;
  std::size_t star_s = 0;
  while (s < label.size()) {
    if (p < n && (kinds_[p] == '?' || (kinds_[p] == 'l' && literal_[p] == label[s]))) {
      ++p;
      ++s;
    } else if (p < n && kinds_[p] == '*') {
      star_p = p++;
      star_s = s;
    } else if (star_p != none) {
      // The star takes one more character and the rest of the pattern is tried again from just
      // behind it.
      p = star_p + 1;
      s = ++star_s;
    } else {
      return false;
    }
  }
  while (p < n && kinds_[p] == '*') ++p;
  // Stars left over match nothing; any other leftover means that the label was too short.
  return p == n;
}

// ------------------------------------------------------------ UrlPattern

Result<UrlPattern> UrlPattern::compile(std::string_view text) {
  const auto fault = [&](std::string_view why) {
    return make_error("remote URL pattern " + quoted(text) + " cannot be matched: " + std::string(why));
  };
  UrlPattern pattern;
  pattern.text_ = std::string(text);

  std::string_view rest = text;
  if (rest.starts_with("http://")) {
    pattern.scheme_ = "http";
  } else if (rest.starts_with("https://")) {
    pattern.scheme_ = "https";
  } else {
    return fault("only http:// and https:// addresses are supported");
  }
  // The 3 is the length of "://", so rest now starts at the authority.
  rest.remove_prefix(pattern.scheme_.size() + 3);
  if (std::ranges::any_of(text, is_control)) return fault("it contains a control character");
  if (rest.find('#') != std::string_view::npos) return fault("it has a fragment");

  // A '?' before the first slash is refused below as a query. After the slash it belongs to the
  // path, where LabelPattern reads it as the one-character wildcard.
  const auto slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  const std::string_view path = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
  if (authority.find('@') != std::string_view::npos) return fault("it has user info");
  if (authority.find('?') != std::string_view::npos) return fault("it has a query");

  std::string_view host = authority;
  std::optional<std::string_view> port_text;
  const auto colon = authority.rfind(':');
  const auto bracket = authority.rfind(']');
  // A colon counts as the port separator only behind the closing bracket: "[::1]:8080" splits into
  // "[::1]" and "8080", while the colons of a bare "[::1]" stay in the host.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    host = authority.substr(0, colon);
    port_text = authority.substr(colon + 1);
  }

  // Only the part after "*." is kept, and it must be a domain or dotted address: a bracketed IPv6
  // host has no subdomains.
  if (host.starts_with("*.")) {
    pattern.any_subdomain_ = true;
    host.remove_prefix(2);
  }
  if (!(is_plain_host(host) || (!pattern.any_subdomain_ && is_ipv6_host(host)))) {
    return fault("the host must be a lower-case domain name or address, optionally after \"*.\"");
  }
  pattern.host_ = std::string(host);

  // An absent port means the scheme's default, not every port; "*" leaves port_ unset, which
  // matches takes as no restriction.
  if (!port_text) {
    pattern.port_ = default_port(pattern.scheme_);
  } else if (*port_text == "*") {
    pattern.port_.reset();
  } else {
    unsigned value = 0;
    const auto* first = port_text->data();
    const auto* last = first + port_text->size();
    const auto [end, ec] = std::from_chars(first, last, value);
    // Five digits at most keep the value far from overflow, and the end check refuses trailing
    // text such as "80x".
    if (port_text->empty() || port_text->size() > 5 || ec != std::errc{} || end != last || value == 0 ||
        value > 65535) {
      return fault("the port must be a number from 1 to 65535 or \"*\"");
    }
    pattern.port_ = static_cast<std::uint16_t>(value);
  }

  if (!path.empty()) {
    auto compiled = LabelPattern::compile(path);
    if (!compiled) return fault(compiled.error().message);
    pattern.path_ = std::move(compiled).value();
  }
  return pattern;
}

bool UrlPattern::matches(const Url& url) const {
  if (url.scheme != scheme_ || !url.host) return false;
  const std::string& host = *url.host;
  if (any_subdomain_) {
    // The extra 2 stands for a dot and at least one character before it. With host_ "example.com",
    // "a.example.com" passes, but "example.com" itself is too short and "badexample.com" has no
    // dot at the boundary.
    if (host.size() < host_.size() + 2 || !host.ends_with(host_) || host[host.size() - host_.size() - 1] != '.') {
      return false;
    }
  } else if (host != host_) {
    return false;
  }
  if (port_) {
    // The parser drops a port equal to the scheme's default, so it is put back before comparing: a
    // pattern with ":443" matches an https address written without a port.
    const auto port = url.port ? url.port : default_port(url.scheme);
    if (port != port_) return false;
  }
  // The query and fragment of the address take no part in the match.
  return !path_ || path_->matches(url.path);
}

// ------------------------------------------------------------ origins

bool is_local_origin(const Url& document, std::string_view asset_scheme, std::string_view asset_host,
                     std::span<const std::string_view> app_schemes) {
  if (std::ranges::find(app_schemes, document.scheme) != app_schemes.end()) return true;
  // A custom scheme's host is opaque, kept as written: compare it without case.
  return !asset_scheme.empty() && document.scheme == asset_scheme && document.host &&
         ascii::iequals(*document.host, asset_host) && !document.port && document.username.empty() && document.password.empty();
}

// ------------------------------------------------------------ admission

Authority::Authority(Catalogue catalogue, GrantTable grants)
    : catalogue_(std::move(catalogue)), grants_(std::move(grants)) {}

Admission Authority::admit(const AdmissionRequest& request) const {
  Admission admission;
  // A key without the command prefix skips the grant table when a local page asks, unless the
  // table governs such commands. From a remote page it needs a grant like any other.
  if (!request.key.starts_with(kCommandPrefix) && request.origin.local && !grants_.app_commands_governed) {
    admission.verdict = Verdict::app_command;
    return admission;
  }
  // Denial goes by key alone and comes before the grants are read: a denied command is refused for
  // every window and origin, even where another capability allows it.
  if (grants_.denied_commands.contains(request.key)) return admission;
  const auto entry = grants_.allowed_commands.find(request.key);
  if (entry == grants_.allowed_commands.end()) return admission;

  const auto any_matches = [](const std::vector<LabelPattern>& patterns, std::string_view label) {
    return std::ranges::any_of(patterns, [label](const LabelPattern& p) { return p.matches(label); });
  };
  for (const CommandGrant& grant : entry->second) {
    // The two origin kinds exclude each other: a local page is never admitted through a remote
    // pattern, even one that matches its address.
    const bool origin_matches = std::visit(
        [&request](const auto& origin) {
          if constexpr (std::is_same_v<std::decay_t<decltype(origin)>, LocalOrigin>) {
            return request.origin.local;
          } else {
            return !request.origin.local && origin.pattern.matches(request.origin.url);
          }
        },
        grant.origin);
    if (!origin_matches) continue;
    // Either label is enough, so a grant to a window reaches every webview in it. Matching grants
    // are all collected, as pointers into grants_, so the admission must not outlive this object's
    // table.
    if (any_matches(grant.webviews, request.webview_label) || any_matches(grant.windows, request.window_label)) {
      admission.grants.push_back(&grant);
    }
  }
  if (!admission.grants.empty()) admission.verdict = Verdict::admitted;
  return admission;
}

std::string refusal_text(std::string_view key) {
  std::string text = "Command ";
  text += key;
  text += " not allowed by ACL";
  return text;
}

std::string not_found_text(std::string_view name) {
  std::string text = "Command ";
  text += name;
  text += " not found";
  return text;
}

}  // namespace shell
