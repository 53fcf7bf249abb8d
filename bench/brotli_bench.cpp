// Decompressing per request: our decoder, libbrotli's one-shot decoder on the
// same stream, and a plain copy of the decompressed bytes as the floor.
//   brotli_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "brotli_reference.hpp"
#include "text/brotli.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Work {
  Bytes plain;
  Bytes stream;
};

// The loader page, compressed the way the build stores it.
const Work& loader_page() {
  static const Work work = [] {
    std::ifstream in(VANTO_SOURCE_DIR "/frontend/index.html", std::ios::binary);
    if (!in) throw std::runtime_error("cannot read frontend/index.html");
    Work w;
    w.plain.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    w.stream = brotli_reference::compress_once(w.plain, 11, 22, BROTLI_MODE_TEXT);
    return w;
  }();
  return work;
}

// About 256 KiB of word-like text at quality 11.
const Work& larger_text() {
  static const Work work = [] {
    static const char* const words[] = {"the ",   "window ", "content ", "of ",      "request ", "page, ",
                                        "and ",   "loader ", "server. ", "between ", "\n",       "The ",
                                        "value ", "number ", "<div> ",   "</div>\n", "café ",    "important "};
    std::mt19937 rng(42);
    std::string s;
    while (s.size() < (256u << 10)) s += words[rng() % std::size(words)];
    Work w;
    w.plain.assign(s.begin(), s.end());
    w.stream = brotli_reference::compress_once(w.plain, 11, 22, BROTLI_MODE_TEXT);
    return w;
  }();
  return work;
}

void ours(benchmark::State& state, const Work& (*work)()) {
  const Work& w = work();
  for (auto _ : state) {
    auto out = shell::brotli_decompress(w.stream);
    if (!out || out->size() != w.plain.size()) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.plain.size()));
}

// What a caller of libbrotli does per request: a fresh buffer of the known
// size and one call.
void libbrotli(benchmark::State& state, const Work& (*work)()) {
  const Work& w = work();
  for (auto _ : state) {
    std::vector<std::uint8_t> out(w.plain.size());
    std::size_t size = out.size();
    if (BrotliDecoderDecompress(w.stream.size(), w.stream.data(), &size, out.data()) != BROTLI_DECODER_RESULT_SUCCESS ||
        size != w.plain.size()) {
      state.SkipWithError("decode failed");
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.plain.size()));
}

// The floor: a fresh buffer holding a copy of the decompressed bytes.
void copy(benchmark::State& state, const Work& (*work)()) {
  const Work& w = work();
  for (auto _ : state) {
    std::vector<std::uint8_t> out(w.plain.begin(), w.plain.end());
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.plain.size()));
}

BENCHMARK_CAPTURE(ours, loader_page, loader_page);
BENCHMARK_CAPTURE(libbrotli, loader_page, loader_page);
BENCHMARK_CAPTURE(copy, loader_page, loader_page);
BENCHMARK_CAPTURE(ours, text_256k, larger_text);
BENCHMARK_CAPTURE(libbrotli, text_256k, larger_text);
BENCHMARK_CAPTURE(copy, text_256k, larger_text);

}  // namespace

BENCHMARK_MAIN();
