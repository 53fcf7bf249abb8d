/*
 * Turns strings, doubles and byte arrays into C++ source text that compiles back to the same
 * values.
 */
#include "emit.hpp"

#include <charconv>
#include <cstdio>

namespace contextgen {

std::string cpp_string(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '?': out += "\\?"; break;  // no trigraph surprises
      default:
        if (c >= 0x20 && c < 0x7f) {
          out += static_cast<char>(c);
        } else {
          char buf[8];
          // Always three octal digits: an octal escape ends after three, so a digit that follows
          // in the text is not swallowed, as it would be after a hex escape.
          std::snprintf(buf, sizeof buf, "\\%03o", c);
          out += buf;
        }
    }
  }
  out += '"';
  return out;
}

std::string cpp_double(double value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  std::string text(buf, end);
  // to_chars writes 1.0 as "1", which would be an integer literal, so ".0" is added. The "n"
  // leaves inf and nan alone.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

std::string cpp_bytes(std::span<const std::uint8_t> bytes, std::size_t per_line) {
  std::string out = "{";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % per_line == 0) out += "\n    ";
    out += std::to_string(bytes[i]);
    out += ',';
  }
  out += "\n}";
  return out;
}

}  // namespace contextgen
