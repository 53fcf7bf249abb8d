// Debian's libbrotli as the reference for the decoder's tests, fuzz target
// and benchmark.
#pragma once

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace brotli_reference {

// libbrotlienc's output for `input` at `quality` (0..11) and window `lgwin`.
// The large-window extension is off unless asked for.
inline std::vector<std::uint8_t> compress(std::span<const std::uint8_t> input, int quality, int lgwin,
                                          bool large_window = false, BrotliEncoderMode mode = BROTLI_MODE_GENERIC) {
  BrotliEncoderState* s = BrotliEncoderCreateInstance(nullptr, nullptr, nullptr);
  if (s == nullptr) throw std::runtime_error("BrotliEncoderCreateInstance failed");
  BrotliEncoderSetParameter(s, BROTLI_PARAM_QUALITY, static_cast<std::uint32_t>(quality));
  BrotliEncoderSetParameter(s, BROTLI_PARAM_LGWIN, static_cast<std::uint32_t>(lgwin));
  BrotliEncoderSetParameter(s, BROTLI_PARAM_LARGE_WINDOW, large_window ? 1u : 0u);
  BrotliEncoderSetParameter(s, BROTLI_PARAM_MODE, static_cast<std::uint32_t>(mode));
  std::vector<std::uint8_t> out;
  std::size_t avail_in = input.size();
  const std::uint8_t* next_in = input.data();
  std::vector<std::uint8_t> buffer(1 << 16);
  for (;;) {
    std::size_t avail_out = buffer.size();
    std::uint8_t* next_out = buffer.data();
    if (!BrotliEncoderCompressStream(s, BROTLI_OPERATION_FINISH, &avail_in, &next_in, &avail_out, &next_out, nullptr)) {
      BrotliEncoderDestroyInstance(s);
      throw std::runtime_error("BrotliEncoderCompressStream failed");
    }
    out.insert(out.end(), buffer.data(), next_out);
    if (BrotliEncoderIsFinished(s)) break;
  }
  BrotliEncoderDestroyInstance(s);
  return out;
}

// The one-shot encoder, as the build uses it for the asset table.
inline std::vector<std::uint8_t> compress_once(std::span<const std::uint8_t> input, int quality, int lgwin,
                                               BrotliEncoderMode mode = BROTLI_MODE_GENERIC) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(input.size()) + 16);
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(quality, lgwin, mode, input.size(), input.data(), &size, out.data())) {
    throw std::runtime_error("BrotliEncoderCompress failed");
  }
  out.resize(size);
  return out;
}

// libbrotlidec's reading of `stream`: its output if the whole stream is one
// valid Brotli stream (no bytes left over) of at most `max_output` bytes.
inline std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> stream,
                                                           std::size_t max_output = std::size_t{1} << 30) {
  BrotliDecoderState* s = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (s == nullptr) throw std::runtime_error("BrotliDecoderCreateInstance failed");
  std::vector<std::uint8_t> out;
  std::size_t avail_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  std::vector<std::uint8_t> buffer(1 << 16);
  BrotliDecoderResult r;
  do {
    std::size_t avail_out = buffer.size();
    std::uint8_t* next_out = buffer.data();
    r = BrotliDecoderDecompressStream(s, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.insert(out.end(), buffer.data(), next_out);
    if (out.size() > max_output) r = BROTLI_DECODER_RESULT_ERROR;
  } while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(s);
  if (r != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
  return out;
}

}  // namespace brotli_reference
