// libFuzzer target: our Brotli decoder and libbrotlidec read every input the
// same way. Where libbrotli decodes the whole input as one stream, ours gives
// the same bytes; where ours decodes it, libbrotli does too. Each input is
// also taken as content: libbrotlienc compresses it with settings from its
// first two bytes, and ours must give it back.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "brotli_reference.hpp"
#include "text/brotli.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Both sides stop at the same output size, so a stream that expands
  // further is refused by both.
  constexpr std::size_t kMaxOutput = std::size_t{1} << 22;
  const std::span<const std::uint8_t> input(data, size);
  const auto ours = shell::brotli_decompress(input, kMaxOutput);
  const auto theirs = brotli_reference::decompress(input, kMaxOutput);
  if (ours.has_value() != theirs.has_value()) {
    std::fprintf(stderr, "disagreement: ours %s, libbrotli %s\n", ours ? "decodes" : "refuses",
                 theirs ? "decodes" : "refuses");
    std::abort();
  }
  if (ours && *ours != *theirs) {
    std::fprintf(stderr, "different output: ours %zu bytes, libbrotli %zu bytes\n", ours->size(), theirs->size());
    std::abort();
  }

  // The input as content too, compressed by the two one-pass qualities
  // (the others are too slow for a fuzzing loop; the unit tests cover them
  // on a fixed corpus), with a window of 10..24 bits.
  if (size >= 2) {
    const int quality = data[1] & 1;
    const int lgwin = 10 + data[0] % 15;
    const std::span<const std::uint8_t> content = input.subspan(2);
    const auto stream = brotli_reference::compress(content, quality, lgwin);
    const auto back = shell::brotli_decompress(stream);
    if (!back || !std::equal(back->begin(), back->end(), content.begin(), content.end())) {
      std::fprintf(stderr, "round trip failed at quality %d, window %d\n", quality, lgwin);
      std::abort();
    }
  }
  return 0;
}
