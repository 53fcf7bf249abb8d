// A portable Brotli (RFC 7932) decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace shell {

// Decodes one complete Brotli stream. Returns nothing for a stream that is
// corrupt, truncated, has bytes after its last meta-block, or would expand
// beyond `max_output` bytes.
std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> stream,
                                                           std::size_t max_output = std::size_t{1} << 30);

}  // namespace shell
