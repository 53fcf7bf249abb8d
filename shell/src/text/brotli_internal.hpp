// Pieces of the Brotli decoder that tests check on their own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace shell::brotli_internal {

// The format's static dictionary: words of 4 to 24 bytes, grouped by length.
// The bytes are generated at build time (tools/brotlidict). Zero bytes follow
// the last word so that words can be read in fixed-size pieces.
inline constexpr std::size_t dictionary_size = 122784;
inline constexpr std::size_t dictionary_padding = 40;
extern const unsigned char dictionary[dictionary_size + dictionary_padding];

// Number of dictionary words of each length, as a power of two (0 where no
// word of that length exists), and where the words of each length start.
inline constexpr std::uint8_t dictionary_size_bits[25] = {0,  0,  0,  0,  10, 10, 11, 11, 10, 10, 10, 10, 10,
                                                          9,  9,  8,  7,  7,  8,  7,  7,  6,  6,  5,  5};
constexpr std::uint32_t dictionary_offset(unsigned length) {
  std::uint32_t offset = 0;
  for (unsigned l = 4; l < length; ++l) offset += l << dictionary_size_bits[l];
  return offset;
}

// Word transforms applied to dictionary references.
inline constexpr unsigned transform_count = 121;
// The longest transformed word: a 24-byte word with the longest prefix and suffix.
inline constexpr std::size_t max_transformed_length = 5 + 24 + 8;

// Writes `word` (length 4..24) transformed by `transform` (< transform_count)
// to `dst` and returns the length of the result. It reads and writes in
// fixed-size pieces: 40 bytes from `word` must be readable (as they are for
// words of the padded dictionary) and `dst` must have room for
// max_transformed_length bytes, past the result's end too.
std::size_t transform_word(std::uint8_t* dst, const std::uint8_t* word, std::size_t length, unsigned transform);

// The literal context id (0..63) for context mode `mode` (0 LSB6, 1 MSB6,
// 2 UTF8, 3 signed) from the last byte `p1` and the one before it `p2`.
std::uint8_t literal_context(unsigned mode, std::uint8_t p1, std::uint8_t p2);

}  // namespace shell::brotli_internal
