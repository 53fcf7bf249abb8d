// Semantic Versioning 2.0.0: parsing and printing.
#include "shell/semver.hpp"

#include <algorithm>
#include <limits>

namespace shell {
namespace {

// Reads a version by cutting pieces off its right end: build metadata after the first '+', then
// the pre-release after the first '-', then a core that must split at exactly two dots. Each piece
// is checked as it is cut, and the first failure is returned as the error. Printing joins the same
// fields in reverse order and does not check them.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}
// True for an empty view as well, so parse_number tests for emptiness on its own.
bool all_digits(std::string_view s) { return std::all_of(s.begin(), s.end(), is_digit); }

// A numeric part of the version core: digits, no leading zero, fits 64 bits.
Result<std::uint64_t> parse_number(std::string_view s, std::string_view what) {
  if (s.empty() || !all_digits(s)) {
    return make_error(std::string(what) + " version is not a number: \"" + std::string(s) + "\"");
  }
  if (s.size() > 1 && s[0] == '0') {
    return make_error(std::string(what) + " version has a leading zero: \"" + std::string(s) + "\"");
  }
  std::uint64_t value = 0;
  for (char c : s) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so the value never wraps: after 1844674407370955161 a final 5 is
    // accepted (the 64-bit maximum) and a 6 is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      return make_error(std::string(what) + " version does not fit in 64 bits: \"" + std::string(s) + "\"");
    }
    value = value * 10 + digit;
  }
  return value;
}

// Dot-separated identifiers: non-empty, [0-9A-Za-z-]; numeric ones without
// leading zeros when `numeric_rule` is set (pre-release, not build metadata).
Result<void> check_identifiers(std::string_view s, bool numeric_rule, std::string_view what) {
  std::size_t start = 0;
  while (true) {
    const auto dot = s.find('.', start);
    // A dot at the end leaves start at s.size(), where substr gives an empty view, so "a." fails
    // like "a..b" does.
    const auto id = s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (id.empty()) return make_error(std::string(what) + " has an empty identifier");
    if (!std::all_of(id.begin(), id.end(), is_identifier_char)) {
      return make_error(std::string(what) + " identifier has a character outside [0-9A-Za-z-]: \"" +
                        std::string(id) + "\"");
    }
    // "0" and "01a" pass; "01" fails.
    if (numeric_rule && id.size() > 1 && id[0] == '0' && all_digits(id)) {
      return make_error(std::string(what) + " numeric identifier has a leading zero: \"" + std::string(id) + "\"");
    }
    if (dot == std::string_view::npos) return {};
    start = dot + 1;
  }
}

}  // namespace

std::string SemVer::to_string() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  // An empty string means the part is absent; parse_semver refuses a bare '-' or '+', so no parsed
  // version loses its sign here.
  if (!pre.empty()) out += "-" + pre;
  if (!build.empty()) out += "+" + build;
  return out;
}

Result<SemVer> parse_semver(std::string_view text) {
  SemVer v;
  std::string_view rest = text;
  // The '+' has to be cut first because build metadata may hold hyphens: in "1.0.0+a-b" the '-'
  // belongs to the build, and there is no pre-release.
  if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
    v.build = rest.substr(plus + 1);
    rest = rest.substr(0, plus);
    if (auto ok = check_identifiers(v.build, false, "build metadata"); !ok) return ok.error();
  }
  if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
    v.pre = rest.substr(dash + 1);
    rest = rest.substr(0, dash);
    if (auto ok = check_identifiers(v.pre, true, "pre-release"); !ok) return ok.error();
  }
  const auto dot1 = rest.find('.');
  const auto dot2 = dot1 == std::string_view::npos ? dot1 : rest.find('.', dot1 + 1);
  if (dot2 == std::string_view::npos || rest.find('.', dot2 + 1) != std::string_view::npos) {
    return make_error("version core is not MAJOR.MINOR.PATCH: \"" + std::string(text) + "\"");
  }
  auto major = parse_number(rest.substr(0, dot1), "major");
  if (!major) return major.error();
  auto minor = parse_number(rest.substr(dot1 + 1, dot2 - dot1 - 1), "minor");
  if (!minor) return minor.error();
  auto patch = parse_number(rest.substr(dot2 + 1), "patch");
  if (!patch) return patch.error();
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

}  // namespace shell
