// Absolute-URL parser after the WHATWG URL standard's basic URL parser, for
// inputs without a base URL and without a state override.
#include "shell/url.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "text/ascii.hpp"
#include "text/utf8.hpp"

namespace shell {
namespace {

// Turns text into a Url with a state machine that looks at one character per step, and turns a Url
// back into text or an origin. parse_url cleans the input and hands it to a Parser, whose states
// collect characters in one shared buffer and move the finished pieces into the Url. Hosts go
// through parse_host, which picks IPv6, opaque, domain or IPv4 handling and returns a normalized
// string. The encode sets decide which bytes are percent-encoded in each part, and the table of
// special schemes steers both the parsing and the default ports.
bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
using ascii::iequals;
constexpr char to_lower(char c) { return ascii::lower(c); }
using utf8::hex_value;
using utf8::is_hex;
using utf8::percent_decode;
// Plain char may be signed; without the cast, bytes from 0x80 up could compare as negative and
// break the range tests and table lookups.
unsigned char byte(char c) { return static_cast<unsigned char>(c); }

// ---------------------------------------------------------------- encode sets

bool in_c0_control_set(unsigned char b) { return b < 0x20 || b > 0x7E; }
// The sets build on one another: control, query, path, userinfo, with this one branching off the
// control set. None of them holds '%', so escapes already in the input pass through unchanged and
// are not encoded twice.
bool in_fragment_set(unsigned char b) {
  return in_c0_control_set(b) || b == ' ' || b == '"' || b == '<' || b == '>' || b == '`';
}
bool in_query_set(unsigned char b) {
  return in_c0_control_set(b) || b == ' ' || b == '"' || b == '#' || b == '<' || b == '>';
}
bool in_special_query_set(unsigned char b) { return in_query_set(b) || b == '\''; }
bool in_path_set(unsigned char b) {
  return in_query_set(b) || b == '?' || b == '^' || b == '`' || b == '{' || b == '}';
}
bool in_userinfo_set(unsigned char b) {
  return in_path_set(b) || b == '/' || b == ':' || b == ';' || b == '=' || b == '@' ||
         (b >= '[' && b <= '^') || b == '|';
}

using EncodeSet = bool (*)(unsigned char);

// Appends one byte, escaped if the set holds it. Multi-byte UTF-8 is escaped byte by byte: C3 A9
// becomes "%C3%A9".
void percent_encode(std::string& out, char c, EncodeSet set) {
  const auto b = byte(c);
  if (!set(b)) {
    out.push_back(c);
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(kHex[b >> 4]);
  out.push_back(kHex[b & 0xF]);
}

std::string percent_encode_all(std::string_view text, EncodeSet set) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) percent_encode(out, c, set);
  return out;
}


// ---------------------------------------------------------------- schemes

struct SpecialScheme {
  std::string_view name;
  // Empty for a special scheme that has no default port.
  std::optional<std::uint16_t> port;
};
constexpr std::array<SpecialScheme, 6> kSpecial{{
    {"ftp", 21}, {"file", std::nullopt}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}}};

bool special_scheme(std::string_view scheme) {
  return std::any_of(kSpecial.begin(), kSpecial.end(), [&](const auto& s) { return s.name == scheme; });
}

// ---------------------------------------------------------------- hosts

bool forbidden_host_code_point(char c) {
  // '%' is allowed here, so an opaque host keeps its escapes; the domain check below adds it,
  // together with the control characters.
  switch (c) {
    case '\0': case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}
bool forbidden_domain_code_point(char c) {
  const auto b = byte(c);
  return forbidden_host_code_point(c) || b <= 0x1F || c == '%' || b == 0x7F;
}

// One IPv4 number: decimal, "0x" hex, or "0" octal. Values beyond 2^32 are
// clamped (they fail later in any case).
std::optional<std::uint64_t> parse_ipv4_number(std::string_view in) {
  if (in.empty()) return std::nullopt;
  int radix = 10;
  // Once the prefix is gone, "0x" has no digits left and counts as 0. A lone "0" stays decimal,
  // and "08" fails because 8 is no octal digit.
  if (in.size() >= 2 && in[0] == '0' && (in[1] == 'x' || in[1] == 'X')) {
    in.remove_prefix(2);
    radix = 16;
  } else if (in.size() >= 2 && in[0] == '0') {
    in.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : in) {
    int d = 0;
    if (radix == 16 && is_hex(c)) {
      d = hex_value(c);
    } else if (radix == 10 && is_digit(c)) {
      d = c - '0';
    } else if (radix == 8 && c >= '0' && c <= '7') {
      d = c - '0';
    } else {
      return std::nullopt;
    }
    // The cap keeps the next multiplication by up to 16 well inside 64 bits, and 2^40 is still
    // above the largest limit parse_ipv4 applies, 2^32.
    value = std::min<std::uint64_t>(value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d),
                                    std::uint64_t{1} << 40);
  }
  return value;
}

// The result has at least one part, an empty one for empty input, so callers may use back() at
// once. The parts are views into `s` and must not outlive it.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto dot = s.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, dot - start));
    start = dot + 1;
  }
}

// Decides whether a domain must be read as IPv4; one trailing dot is ignored.
bool ends_in_a_number(std::string_view domain) {
  auto parts = split_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const auto last = parts.back();
  // Digits alone are enough, even when they form no valid number: "a.09" is sent to parse_ipv4 and
  // fails there instead of passing as a name.
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_digit)) return true;
  return parse_ipv4_number(last).has_value();
}

Result<std::string> parse_ipv4(std::string_view domain) {
  auto parts = split_dots(domain);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return make_error("IPv4 address with more than four parts");
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto n = parse_ipv4_number(part);
    if (!n) return make_error("IPv4 address with a part that is not a number");
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return make_error("IPv4 address part out of range");
  }
  // The last number fills all the bytes that the earlier ones leave: with four parts it must be
  // below 2^8, with two below 2^24. So "1.2" becomes 1.0.0.2.
  const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return make_error("IPv4 address out of range");
  std::uint64_t address = numbers.back();
  // The first number lands in bits 24 to 31, the second in 16 to 23, the third in 8 to 15.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out.push_back('.');
  }
  return out;
}

using Ipv6Address = std::array<std::uint16_t, 8>;

Error ipv6_error(const char* what) { return make_error(std::string("invalid IPv6 address: ") + what); }

// The dotted IPv4 part that may end an IPv6 address, read from `p` into the
// pieces from `piece` on (two pieces when whole).
Result<void> read_ipv4_part(std::string_view in, std::size_t p, Ipv6Address& address, std::size_t& piece) {
  // The dotted part fills two pieces, so it can start at piece 6 at the latest; this also keeps
  // the writes below inside the array.
  if (piece > 6) return ipv6_error("IPv4 part too late");
  int numbers_seen = 0;
  while (p < in.size()) {
    if (numbers_seen > 0) {
      if (in[p] != '.' || numbers_seen >= 4) return ipv6_error("bad IPv4 part");
      ++p;
    }
    if (p >= in.size() || !is_digit(in[p])) return ipv6_error("bad IPv4 part");
    std::optional<unsigned> v4;
    while (p < in.size() && is_digit(in[p])) {
      const unsigned number = static_cast<unsigned>(in[p] - '0');
      // An unset v4 means no digit yet. That tells a first "0", which is fine, from a digit after
      // a zero, as in "01", which is not.
      if (!v4) {
        v4 = number;
      } else if (*v4 == 0) {
        return ipv6_error("IPv4 part with a leading zero");
      } else {
        v4 = *v4 * 10 + number;
      }
      if (*v4 > 255) return ipv6_error("IPv4 part out of range");
      ++p;
    }
    // Two numbers share a piece, high byte first: 192 then 168 gives 192 * 256 + 168 = 0xC0A8. The
    // piece index moves on after the second and the fourth number.
    address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *v4);
    ++numbers_seen;
    if (numbers_seen == 2 || numbers_seen == 4) ++piece;
  }
  if (numbers_seen != 4) return ipv6_error("IPv4 part too short");
  return {};
}

// The eight pieces of an IPv6 address (without its brackets): hexadecimal
// pieces, at most one "::" standing for a run of zero pieces, and an IPv4
// part at the end.
Result<Ipv6Address> read_ipv6(std::string_view in) {
  // Must start zeroed: the pieces that "::" stands for are never written, and read_ipv4_part
  // builds on the old value.
  Ipv6Address address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  if (!in.empty() && in[0] == ':') {
    if (in.size() < 2 || in[1] != ':') return ipv6_error("leading single colon");
    p = 2;
    // `compress` is the index of the first piece after the "::", which itself takes up one zero
    // piece. A second one would be ambiguous and is refused below.
    compress = ++piece;
  }
  while (p < in.size()) {
    if (piece == 8) return ipv6_error("too many pieces");
    if (in[p] == ':') {
      if (compress) return ipv6_error("more than one \"::\"");
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    // Four digits at most; a fifth is left in place and fails as an unexpected code point.
    while (length < 4 && p < in.size() && is_hex(in[p])) {
      value = value * 16 + static_cast<unsigned>(hex_value(in[p]));
      ++p;
      ++length;
    }
    if (p < in.size() && in[p] == '.') {
      // The digits just read as hexadecimal were really decimal, so reading starts again at the
      // first of them, p - length.
      if (length == 0) return ipv6_error("IPv4 part without digits");
      if (Result<void> v4 = read_ipv4_part(in, p - length, address, piece); !v4.ok()) return v4.error();
      break;
    }
    if (p < in.size() && in[p] == ':') {
      ++p;
      // A single colon needs something after it. In "1::" that is the second colon, which the next
      // round takes as the start of the zero run.
      if (p >= in.size()) return ipv6_error("trailing colon");
    } else if (p < in.size()) {
      return ipv6_error("unexpected code point");
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // The pieces after "::" move to the end; zeros take their place.
    std::size_t swaps = piece - *compress;
    // Works from the end backwards. "1::2" has read 1, 0, 2 with compress at 2 and one swap to
    // make: piece 2 trades places with piece 7, giving 1, six zeros, 2.
    for (piece = 7; piece != 0 && swaps > 0; --piece, --swaps) {
      std::swap(address[piece], address[*compress + swaps - 1]);
    }
  } else if (piece != 8) {
    return ipv6_error("too few pieces");
  }
  return address;
}

// The address in brackets, lowercase hexadecimal without leading zeros; the
// first longest run of two or more zero pieces becomes "::".
std::string serialize_ipv6(const Ipv6Address& address) {
  std::optional<std::size_t> run_start;
  // Starting at 1 keeps a single zero piece from being shortened, and the strict comparison below
  // lets the first of two equally long runs win.
  std::size_t run_len = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > run_len) {
      run_start = i;
      run_len = j - i;
    }
    i = j;
  }
  std::string out = "[";
  static constexpr char kHex[] = "0123456789abcdef";
  bool ignore0 = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (run_start == i) {
      // After an earlier piece its own colon is already written, so one more completes the "::";
      // at the start both are needed.
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    std::string digits;
    unsigned v = address[i];
    // Runs at least once, so a zero piece outside the run prints as "0".
    do {
      digits.insert(digits.begin(), kHex[v & 0xF]);
      v >>= 4;
    } while (v != 0);
    out += digits;
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
  return out;
}

Result<std::string> parse_ipv6(std::string_view in) {
  Result<Ipv6Address> address = read_ipv6(in);
  if (!address.ok()) return address.error();
  return serialize_ipv6(*address);
}

// Host of a URL whose scheme is not special: it is neither decoded nor lower-cased, and it may be
// empty.
Result<std::string> parse_opaque_host(std::string_view in) {
  if (std::any_of(in.begin(), in.end(), forbidden_host_code_point)) {
    return make_error("forbidden code point in host");
  }
  return percent_encode_all(in, in_c0_control_set);
}

// A special URL's domain in its ASCII form (see domain_to_ascii in url.hpp),
// and the checks that apply to domains.
Result<std::string> checked_domain(std::string_view domain) {
  Result<std::string> ascii = domain_to_ascii(domain);
  if (!ascii.ok()) return ascii;
  // Tests the converted name, after percent-decoding, so a '/' written as "%2F" is caught here, as
  // is a '%' that remains after one round of decoding.
  if (std::any_of(ascii->begin(), ascii->end(), forbidden_domain_code_point)) {
    return make_error("forbidden code point in host");
  }
  return ascii;
}

Result<std::string> parse_host(std::string_view in, bool special) {
  // Brackets mean IPv6 for every scheme, so they are handled before the special and opaque cases
  // part ways.
  if (!in.empty() && in.front() == '[') {
    if (in.back() != ']' || in.size() < 2) return make_error("unclosed IPv6 address");
    return parse_ipv6(in.substr(1, in.size() - 2));
  }
  if (!special) return parse_opaque_host(in);
  if (in.empty()) return make_error("empty host");
  // Decoding comes before the number test, so "%31%32%37.1" is read as 127.1 and ends up as
  // 127.0.0.1.
  auto ascii = checked_domain(percent_decode(in));
  if (!ascii) return ascii;
  if (ends_in_a_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

// ---------------------------------------------------------------- paths

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}

// Path encoding leaves '%' alone, so an escaped dot arrives here as typed and has to be matched in
// that form too.
bool is_single_dot(std::string_view s) { return s == "." || iequals(s, "%2e"); }
bool is_double_dot(std::string_view s) {
  return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

// ---------------------------------------------------------------- parser

enum class State {
  scheme_start,
  scheme,
  special_authority_slashes,
  special_authority_ignore_slashes,
  path_or_authority,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

// Where the parser is: the position (in_.size() is the end of input) and
// the code point there. States that hand the current code point to the next
// state step back one position, even at the end.
struct Cursor {
  std::size_t p = 0;
  // Needed besides `c`, because a NUL can also occur inside the input.
  bool eof = false;
  char c = '\0';
  bool special = false;  // the scheme so far is a special one
  bool slash = false;    // c ends a path segment: '/', or '\\' in a special URL
};

// Good for one run: run() moves the result out, and the buffer, flags and state are not reset.
class Parser {
 public:
  explicit Parser(std::string input) : in_(std::move(input)) {}

  Result<Url> run() {
    Cursor at;
    // The bound includes in_.size(), so the current state gets one step at the end to finish its
    // piece. The loop's own increment undoes a step back, which makes the next state see the same
    // character.
    for (at.p = 0; at.p <= in_.size(); ++at.p) {
      at.eof = at.p == in_.size();
      at.c = at.eof ? '\0' : in_[at.p];
      // Worked out anew for each step, because url_.scheme stays empty until scheme() stores it.
      at.special = special_scheme(url_.scheme);
      at.slash = !at.eof && (at.c == '/' || (at.special && at.c == '\\'));
      if (std::optional<Error> failed = step(at)) return *failed;
    }
    // An opaque path was written straight into url_.path; other paths are joined here, with a '/'
    // before each segment.
    if (!url_.opaque_path) {
      for (const auto& s : segments_) {
        url_.path.push_back('/');
        url_.path += s;
      }
    }
    return std::move(url_);
  }

 private:
  // One code point in the current state; an error ends the parse.
  std::optional<Error> step(Cursor& at) {
    const char c = at.c;
    const bool eof = at.eof;
    switch (state_) {
      case State::scheme_start:
        if (eof || !is_alpha(c)) return make_error("not an absolute URL: no scheme");
        buffer_.push_back(to_lower(c));
        state_ = State::scheme;
        break;
      case State::scheme: return scheme(at);
      case State::special_authority_slashes:
        if (c == '/' && !eof && remaining_starts_with(at, '/')) {
          ++at.p;
        } else {
          --at.p;
        }
        state_ = State::special_authority_ignore_slashes;
        break;
      case State::special_authority_ignore_slashes:
        if (eof || (c != '/' && c != '\\')) {
          state_ = State::authority;
          --at.p;
        }
        break;
      case State::path_or_authority:
        // scheme() has already consumed the first slash. A second one starts an authority;
        // otherwise the path begins right here.
        if (!eof && c == '/') {
          state_ = State::authority;
        } else {
          state_ = State::path;
          --at.p;
        }
        break;
      case State::authority: return authority(at);
      case State::host: return host(at);
      case State::port: return port(at);
      case State::file:
      case State::file_slash:
        if (state_ == State::file) url_.host = std::string();
        if (!eof && (c == '/' || c == '\\')) {
          state_ = state_ == State::file ? State::file_slash : State::file_host;
        } else {
          state_ = State::path;
          --at.p;
        }
        break;
      case State::file_host: return file_host(at);
      case State::path_start: path_start(at); break;
      case State::path: path(at); break;
      case State::opaque_path:
        if (!eof && (c == '?' || c == '#')) {
          // Spaces that end an opaque path before a query or fragment go.
          while (!url_.path.empty() && url_.path.back() == ' ') url_.path.pop_back();
          begin_query_or_fragment(c);
        } else if (!eof) {
          percent_encode(url_.path, c, in_c0_control_set);
        }
        break;
      case State::query:
        if (!eof && c == '#') {
          begin_query_or_fragment(c);
        } else if (!eof) {
          // Only special URLs escape the apostrophe in a query.
          percent_encode(*url_.query, c, at.special ? in_special_query_set : in_query_set);
        }
        break;
      case State::fragment:
        if (!eof) percent_encode(*url_.fragment, c, in_fragment_set);
        break;
    }
    return std::nullopt;
  }

  bool remaining_starts_with(const Cursor& at, char x) const { return at.p + 1 < in_.size() && in_[at.p + 1] == x; }

  // '?' starts the query, '#' the fragment.
  void begin_query_or_fragment(char c) {
    if (c == '?') {
      // Creates an empty value at once: "?" with nothing after it stays distinct from no query,
      // and the later steps may dereference the optional.
      url_.query.emplace();
      state_ = State::query;
    } else {
      url_.fragment.emplace();
      state_ = State::fragment;
    }
  }

  std::optional<Error> scheme(Cursor& at) {
    const char c = at.c;
    if (!at.eof && (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.')) {
      buffer_.push_back(to_lower(c));
      return std::nullopt;
    }
    if (at.eof || c != ':') return make_error("not an absolute URL: no scheme");
    // The ':' is dropped. at.special was computed before this assignment, so the branches below
    // look the scheme up themselves.
    url_.scheme = std::move(buffer_);
    buffer_.clear();
    if (url_.scheme == "file") {
      state_ = State::file;
    } else if (special_scheme(url_.scheme)) {
      state_ = State::special_authority_slashes;
    } else if (remaining_starts_with(at, '/')) {
      state_ = State::path_or_authority;
      ++at.p;
    } else {
      url_.opaque_path = true;
      state_ = State::opaque_path;
    }
    return std::nullopt;
  }

  std::optional<Error> authority(Cursor& at) {
    const char c = at.c;
    if (!at.eof && c == '@') {
      // An earlier '@' turned out to belong to the credentials. "a@b@h" gives the username
      // "a%40b", since only the last '@' ends them.
      if (at_sign_seen_) buffer_.insert(0, "%40");
      at_sign_seen_ = true;
      for (char b : buffer_) {
        // The first ':' separates username from password; later ones are escaped, so "u:p:q@h" has
        // the password "p%3Aq".
        if (b == ':' && !password_token_seen_) {
          password_token_seen_ = true;
          continue;
        }
        percent_encode(password_token_seen_ ? url_.password : url_.username, b, in_userinfo_set);
      }
      buffer_.clear();
    } else if (at.eof || at.slash || c == '?' || c == '#') {
      if (at_sign_seen_ && buffer_.empty()) return make_error("credentials without a host");
      // What is in the buffer was the host, not credentials. Going back by its length plus one
      // lets the loop's increment land on its first character, and host() reads it again.
      at.p -= buffer_.size() + 1;
      buffer_.clear();
      state_ = State::host;
    } else {
      buffer_.push_back(c);
    }
    return std::nullopt;
  }

  std::optional<Error> host(Cursor& at) {
    const char c = at.c;
    // Inside brackets a ':' belongs to an IPv6 address and does not start a port.
    const bool port_follows = !at.eof && c == ':' && !inside_brackets_;
    if (port_follows || at.eof || at.slash || c == '?' || c == '#') {
      if (port_follows && buffer_.empty()) return make_error("port without a host");
      if (!port_follows) {
        // The character that ended the host is kept for path_start; the ':' before a port is
        // consumed instead.
        --at.p;
        if (at.special && buffer_.empty()) return make_error("missing host");
      }
      auto host = parse_host(buffer_, at.special);
      if (!host) return host.error();
      url_.host = std::move(*host);
      buffer_.clear();
      state_ = port_follows ? State::port : State::path_start;
    } else {
      if (c == '[') inside_brackets_ = true;
      if (c == ']') inside_brackets_ = false;
      buffer_.push_back(c);
    }
    return std::nullopt;
  }

  std::optional<Error> port(Cursor& at) {
    const char c = at.c;
    if (!at.eof && is_digit(c)) {
      buffer_.push_back(c);
      return std::nullopt;
    }
    if (!at.eof && !at.slash && c != '?' && c != '#') return make_error("invalid port");
    if (!buffer_.empty()) {
      std::uint32_t port = 0;
      for (char d : buffer_) {
        port = port * 10 + static_cast<std::uint32_t>(d - '0');
        // Tested after each digit, so a long run of digits cannot overflow the 32-bit value.
        if (port > 65535) return make_error("port out of range");
      }
      if (default_port(url_.scheme) != port) url_.port = static_cast<std::uint16_t>(port);
      buffer_.clear();
    }
    state_ = State::path_start;
    --at.p;
    return std::nullopt;
  }

  std::optional<Error> file_host(Cursor& at) {
    const char c = at.c;
    if (!at.eof && c != '/' && c != '\\' && c != '?' && c != '#') {
      buffer_.push_back(c);
      return std::nullopt;
    }
    --at.p;
    if (is_windows_drive_letter(buffer_)) {
      // A drive letter, not a host: it stays in the buffer and becomes the
      // path's first segment.
      state_ = State::path;
    } else if (buffer_.empty()) {
      url_.host = std::string();
      state_ = State::path_start;
    } else {
      auto host = parse_host(buffer_, true);
      if (!host) return host.error();
      // For files, "localhost" is the same as no host name.
      url_.host = *host == "localhost" ? std::string() : std::move(*host);
      buffer_.clear();
      state_ = State::path_start;
    }
    return std::nullopt;
  }

  void path_start(Cursor& at) {
    const char c = at.c;
    if (at.special) {
      state_ = State::path;
      if (at.eof || (c != '/' && c != '\\')) --at.p;
    } else if (!at.eof && (c == '?' || c == '#')) {
      begin_query_or_fragment(c);
    } else if (!at.eof) {
      state_ = State::path;
      if (c != '/') --at.p;
    }
  }

  void path(const Cursor& at) {
    const char c = at.c;
    if (!at.eof && !at.slash && c != '?' && c != '#') {
      percent_encode(buffer_, c, in_path_set);
      return;
    }
    // A segment has just ended. A dot segment that is the last one leaves an empty segment behind,
    // which keeps the final slash: "/a/b/.." becomes "/a/".
    if (is_double_dot(buffer_)) {
      shorten_path();
      if (!at.slash) segments_.emplace_back();
    } else if (is_single_dot(buffer_) && !at.slash) {
      segments_.emplace_back();
    } else if (!is_single_dot(buffer_)) {
      // Only the first segment of a file path can be a drive; "C|" is stored as "C:" so that
      // shorten_path recognizes it.
      if (url_.scheme == "file" && segments_.empty() && is_windows_drive_letter(buffer_)) buffer_[1] = ':';
      segments_.push_back(std::move(buffer_));
    }
    buffer_.clear();
    if (!at.eof && (c == '?' || c == '#')) begin_query_or_fragment(c);
  }

  void shorten_path() {
    if (url_.scheme == "file" && segments_.size() == 1 && is_normalized_windows_drive_letter(segments_[0])) return;
    if (!segments_.empty()) segments_.pop_back();
  }

  std::string in_;
  Url url_;
  State state_ = State::scheme_start;
  // Scratch text shared by the states. Each one clears it before moving on, except file_host when
  // it hands over a drive letter.
  std::string buffer_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  // Kept apart until the end of the run so that ".." can drop a whole segment.
  std::vector<std::string> segments_;
};

}  // namespace

// Empty both for an unknown scheme and for "file".
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  for (const auto& s : kSpecial) {
    if (s.name == scheme) return s.port;
  }
  return std::nullopt;
}

bool Url::is_special() const { return special_scheme(scheme); }

std::optional<std::uint16_t> Url::port_or_default() const { return port ? port : default_port(scheme); }

std::string Url::href() const {
  std::string out = scheme + ":";
  // An empty host still prints the "//"; only an absent one leaves it out.
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += "@";
    }
    out += *host;
    if (port) out.append(":").append(std::to_string(*port));
  } else if (!opaque_path && path.starts_with("//")) {
    // Keeps a path whose first segment is empty from reading as an authority.
    out += "/.";
  }
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

std::string Url::origin() const {
  if (scheme == "blob") {
    // The path of a blob URL is itself a URL. Only an http or https one is asked for its origin,
    // so the recursion stops after one level.
    auto inner = parse_url(path);
    if (inner && (inner->scheme == "http" || inner->scheme == "https")) return inner->origin();
    return "null";
  }
  if (scheme == "file" || !is_special() || !host) return "null";
  std::string out = scheme + "://" + *host;
  if (port) out.append(":").append(std::to_string(*port));
  return out;
}

Result<Url> parse_url(std::string_view input) {
  // Bytes that are not valid UTF-8 become U+FFFD, as a decoder of the byte
  // stream would make them.
  std::string text = utf8::repair(input);
  auto is_c0_or_space = [](char c) { return byte(c) <= 0x20; };
  const auto first = std::find_if_not(text.begin(), text.end(), is_c0_or_space);
  // The backward search stops at `first`, so text made only of blanks gives an empty range, which
  // the parser refuses for having no scheme.
  const auto last = std::find_if_not(text.rbegin(), std::make_reverse_iterator(first), is_c0_or_space).base();
  std::string cleaned;
  cleaned.reserve(static_cast<std::size_t>(last - first));
  for (auto it = first; it < last; ++it) {
    // Tabs and line breaks are removed anywhere, even inside the scheme or host, so the parser's
    // states never meet them.
    if (*it != '\t' && *it != '\n' && *it != '\r') cleaned.push_back(*it);
  }
  return Parser(std::move(cleaned)).run();
}

}  // namespace shell
