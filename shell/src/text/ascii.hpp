// ASCII-only case folding, for protocol texts (schemes, hosts, header names)
// that compare without regard to case.
#pragma once

#include <algorithm>
#include <string_view>

namespace shell::ascii {

constexpr char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace shell::ascii
