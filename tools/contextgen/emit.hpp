// Small helpers for writing C++ source text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace contextgen {

// A C++ string literal with the exact bytes of `text` (octal escapes for
// anything that is not printable ASCII, so the bytes stay exact).
std::string cpp_string(std::string_view text);

// A double literal that reads back to exactly `value`.
std::string cpp_double(double value);

// A brace list of byte values, wrapped every `per_line` values.
std::string cpp_bytes(std::span<const std::uint8_t> bytes, std::size_t per_line = 24);

}  // namespace contextgen
