// Text for the query of a shell page's address.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// `text` percent-encoded: all but letters, digits and "-._~".
inline std::string query_encoded(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (alnum || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(c);
    } else {
      out += {'%', kDigits[b >> 4], kDigits[b & 15]};
    }
  }
  return out;
}

}  // namespace shell
