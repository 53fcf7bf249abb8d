// Text that arrives as bytes (request paths, addresses): percent-decoding
// and UTF-8 repair.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace shell::utf8 {

inline bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

inline int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;
}

// "%XX" becomes the byte XX; a "%" not followed by two hex digits stays as is.
inline std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Copies `in`, replacing every maximal ill-formed subsequence with U+FFFD
// (the usual "replacement per maximal subpart" rule of UTF-8 decoders).
inline std::string repair(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    const auto b0 = static_cast<unsigned char>(in[i]);
    if (b0 < 0x80) {
      out.push_back(in[i]);
      ++i;
      continue;
    }
    std::size_t len = 0;
    unsigned char lo = 0x80;  // allowed range of the second byte
    unsigned char hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      len = 3;
      if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
      if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      len = 4;
      if (b0 == 0xF0) lo = 0x90;  // no overlong forms
      if (b0 == 0xF4) hi = 0x8F;  // nothing beyond U+10FFFF
    }
    std::size_t n = 1;  // length of the well-formed prefix seen so far
    while (len != 0 && n < len && i + n < in.size()) {
      const auto b = static_cast<unsigned char>(in[i + n]);
      if (b < (n == 1 ? lo : 0x80) || b > (n == 1 ? hi : 0xBF)) break;
      ++n;
    }
    if (len != 0 && n == len) {
      out.append(in.substr(i, len));
    } else {
      out.append("\xEF\xBF\xBD");
    }
    i += n;
  }
  return out;
}

}  // namespace shell::utf8
