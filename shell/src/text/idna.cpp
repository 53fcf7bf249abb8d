// International domain names in their ASCII form: each label that is not
// plain ASCII becomes "xn--" and its Punycode (RFC 3492), after a simple
// lower-casing; labels already in that form are checked to decode.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/ascii.hpp"
#include "shell/url.hpp"

namespace shell {
namespace {

constexpr std::size_t kLongestLabel = 63;
constexpr std::size_t kLongestDomain = 253;
constexpr std::string_view kAcePrefix = "xn--";

// ---------------------------------------------------------------- UTF-8

// Strict decoding: no overlong forms, no surrogates, nothing past U+10FFFF.
std::optional<std::u32string> decode_utf8(std::string_view in) {
  std::u32string out;
  std::size_t i = 0;
  while (i < in.size()) {
    const auto b0 = static_cast<unsigned char>(in[i]);
    std::size_t len = b0 < 0x80 ? 1 : b0 >= 0xC2 && b0 <= 0xDF ? 2 : b0 >= 0xE0 && b0 <= 0xEF ? 3
                                  : b0 >= 0xF0 && b0 <= 0xF4 ? 4 : 0;
    if (len == 0 || i + len > in.size()) return std::nullopt;
    char32_t c = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
      const auto b = static_cast<unsigned char>(in[i + k]);
      if ((b & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (b & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    out.push_back(c);
    i += len;
  }
  return out;
}

// ---------------------------------------------------------------- case

// Lower case for ASCII and the scripts whose capitals sit at a fixed
// distance or in pairs: Latin-1, Latin Extended-A and Additional, Greek,
// Cyrillic. Other scripts pass as they are.
char32_t simple_lower(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x138 && c != 0x149 && c != 0x17F) {
    const bool odd_capitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c == 0x178) return 0xFF;
    if (odd_capitals ? (c % 2 == 1) : (c % 2 == 0)) return c + 1;
    return c;
  }
  if (c >= 0x1E00 && c <= 0x1EFF && c % 2 == 0 && !(c >= 0x1E96 && c <= 0x1E9F)) return c + 1;
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

// ---------------------------------------------------------------- Punycode

constexpr std::uint32_t kBase = 36, kTmin = 1, kTmax = 26, kSkew = 38, kDamp = 700;
constexpr std::uint32_t kInitialBias = 72, kInitialN = 0x80;
constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / points;
  std::uint32_t k = 0;
  while (delta > ((kBase - kTmin) * kTmax) / 2) {
    delta /= kBase - kTmin;
    k += kBase;
  }
  return k + (kBase - kTmin + 1) * delta / (delta + kSkew);
}

std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
  return k <= bias ? kTmin : k >= bias + kTmax ? kTmax : k - bias;
}

char digit(std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

std::uint32_t digit_value(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<std::uint32_t>(c - 'a');
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint32_t>(c - 'A');
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0' + 26);
  return kBase;
}

// The variable-length integer `q` in the digits of RFC 3492 section 3.3.
void put_number(std::string& out, std::uint32_t q, std::uint32_t bias) {
  for (std::uint32_t k = kBase;; k += kBase) {
    const std::uint32_t t = threshold(k, bias);
    if (q < t) break;
    out.push_back(digit(t + (q - t) % (kBase - t)));
    q = (q - t) / (kBase - t);
  }
  out.push_back(digit(q));
}

}  // namespace

std::optional<std::string> punycode_encode(std::u32string_view input) {
  std::string out;
  for (char32_t c : input) {
    if (c < 0x80) out.push_back(static_cast<char>(c));
  }
  const auto basic = static_cast<std::uint32_t>(out.size());
  if (basic > 0) out.push_back('-');
  std::uint32_t n = kInitialN, delta = 0, bias = kInitialBias, handled = basic;
  while (handled < input.size()) {
    std::uint32_t m = kMax;
    for (char32_t c : input) {
      if (c >= n && c < m) m = c;
    }
    if (m - n > (kMax - delta) / (handled + 1)) return std::nullopt;
    delta += (m - n) * (handled + 1);
    n = m;
    for (char32_t c : input) {
      if (c < n && ++delta == 0) return std::nullopt;
      if (c != n) continue;
      put_number(out, delta, bias);
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return out;
}

std::optional<std::u32string> punycode_decode(std::string_view input) {
  const std::size_t dash = input.rfind('-');
  std::u32string out;
  if (dash != std::string_view::npos) {
    for (char c : input.substr(0, dash)) {
      if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
      out.push_back(static_cast<char32_t>(c));
    }
  }
  std::uint32_t n = kInitialN, i = 0, bias = kInitialBias;
  for (std::size_t in = dash == std::string_view::npos ? 0 : dash + 1; in < input.size();) {
    const std::uint32_t old_i = i;
    for (std::uint32_t w = 1, k = kBase;; k += kBase) {
      if (in >= input.size()) return std::nullopt;
      const std::uint32_t d = digit_value(input[in++]);
      if (d >= kBase || d > (kMax - i) / w) return std::nullopt;
      i += d * w;
      const std::uint32_t t = threshold(k, bias);
      if (d < t) break;
      if (w > kMax / (kBase - t)) return std::nullopt;
      w *= kBase - t;
    }
    const auto points = static_cast<std::uint32_t>(out.size() + 1);
    bias = adapt(i - old_i, points, old_i == 0);
    if (i / points > kMax - n) return std::nullopt;
    n += i / points;
    i %= points;
    if (n < 0x80 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
    out.insert(out.begin() + i, static_cast<char32_t>(n));
    ++i;
  }
  return out;
}

namespace {

bool is_full_stop(char32_t c) { return c == '.' || c == 0x3002 || c == 0xFF0E || c == 0xFF61; }

bool in(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

// Characters a label never holds: controls (C0, DEL, C1), noncharacters, the
// replacement character (which stands for text that was not valid), and the
// compatibility forms (fullwidth and halfwidth forms, enclosed and squared
// letters and numbers, presentation forms, mathematical letters) that the
// full IDNA mapping would turn into other characters: without its tables
// such a name would go to another host than a browser's, so it is refused.
bool forbidden_in_label(char32_t c) {
  if (c < 0x20 || in(c, 0x7F, 0x9F) || c == 0xFFFD || in(c, 0xFDD0, 0xFDEF) || (c & 0xFFFE) == 0xFFFE) return true;
  return in(c, 0x2460, 0x24FF) || in(c, 0x3200, 0x33FF) || in(c, 0xF900, 0xFAFF) || in(c, 0xFB00, 0xFB4F) ||
         in(c, 0xFE10, 0xFE1F) || in(c, 0xFE30, 0xFE6F) || in(c, 0xFE70, 0xFEFE) || in(c, 0xFF00, 0xFFEF) ||
         in(c, 0x1D400, 0x1D7FF) || in(c, 0x1F100, 0x1F1FF);
}

// Characters the IDNA mapping drops: the soft hyphen, joiners and marks
// that change nothing visible (combining grapheme joiner, variation
// selectors, zero-width space, word joiner, byte order mark).
bool ignored(char32_t c) {
  return c == 0xAD || c == 0x34F || in(c, 0x180B, 0x180D) || c == 0x180F || c == 0x200B || c == 0x2060 ||
         c == 0x2064 || in(c, 0xFE00, 0xFE0F) || c == 0xFEFF || in(c, 0x1BCA0, 0x1BCA3) || in(c, 0xE0100, 0xE01EF);
}

bool all_ascii(std::u32string_view s) {
  return std::all_of(s.begin(), s.end(), [](char32_t c) { return c < 0x80; });
}

// An "xn--" label: its Punycode decodes to a label that is not plain ASCII,
// already lower case, and encodes back to the same text.
bool valid_ace_label(std::string_view label) {
  std::optional<std::u32string> decoded = punycode_decode(label.substr(kAcePrefix.size()));
  if (!decoded || decoded->empty() || all_ascii(*decoded)) return false;
  if (std::any_of(decoded->begin(), decoded->end(), [](char32_t c) {
        return simple_lower(c) != c || forbidden_in_label(c) || ignored(c) || is_full_stop(c);
      })) {
    return false;
  }
  return punycode_encode(*decoded) == label.substr(kAcePrefix.size());
}

// A label of code points, lower-cased: its ASCII form, or an error.
Result<std::string> label_to_ascii(std::u32string label) {
  if (label.empty()) return make_error("empty label in an international domain name");
  for (char32_t& c : label) {
    if (forbidden_in_label(c)) return make_error("forbidden code point in host");
    c = simple_lower(c);
  }
  std::string ascii;
  if (all_ascii(label)) {
    for (char32_t c : label) ascii.push_back(static_cast<char>(c));
    if (ascii.starts_with(kAcePrefix) && !valid_ace_label(ascii)) return make_error("invalid xn-- label");
  } else {
    std::optional<std::string> encoded = punycode_encode(label);
    if (!encoded) return make_error("label too long to encode");
    ascii = std::string(kAcePrefix) + *encoded;
  }
  if (ascii.size() > kLongestLabel) return make_error("label over 63 bytes");
  return ascii;
}

// The labels of a domain, split at any full stop, without the characters
// the mapping drops; a trailing empty one (the root) is dropped and reported.
std::vector<std::u32string> split_labels(const std::u32string& domain, bool& rooted) {
  std::vector<std::u32string> labels(1);
  for (char32_t c : domain) {
    if (ignored(c)) continue;
    if (is_full_stop(c)) {
      labels.emplace_back();
    } else {
      labels.back().push_back(c);
    }
  }
  rooted = labels.size() > 1 && labels.back().empty();
  if (rooted) labels.pop_back();
  return labels;
}

Result<std::string> idn_to_ascii(std::string_view domain) {
  std::optional<std::u32string> points = decode_utf8(domain);
  if (!points) return make_error("invalid UTF-8 in host");
  bool rooted = false;
  std::string out;
  for (const std::u32string& label : split_labels(*points, rooted)) {
    Result<std::string> ascii = label_to_ascii(label);
    if (!ascii.ok()) return ascii;
    if (!out.empty()) out.push_back('.');
    out += *ascii;
  }
  if (out.size() > kLongestDomain) return make_error("domain over 253 bytes");
  if (rooted) out.push_back('.');
  return out;
}

bool has_ace_label(std::string_view lowered) {
  for (std::size_t start = 0; start <= lowered.size();) {
    const std::size_t dot = std::min(lowered.find('.', start), lowered.size());
    if (lowered.substr(start, dot - start).starts_with(kAcePrefix)) return true;
    start = dot + 1;
  }
  return false;
}

}  // namespace

Result<std::string> domain_to_ascii(std::string_view domain) {
  const bool non_ascii = std::any_of(domain.begin(), domain.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  std::string lowered(domain);
  for (char& c : lowered) c = ascii::lower(c);
  if (non_ascii || has_ace_label(lowered)) return idn_to_ascii(domain);
  if (lowered.empty()) return make_error("empty host");
  return lowered;
}

}  // namespace shell
