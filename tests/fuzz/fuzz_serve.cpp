// Arbitrary request paths against a table that holds only the loader page:
// every request must be answered with the loader page, and the key for it
// must be well formed.
#include <brotli/encode.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "shell/assets.hpp"
#include "text/utf8.hpp"

namespace {

// All three globals are filled once in LLVMFuzzerInitialize, which libFuzzer calls before the
// first input, and each later run only reads them. Nothing carries over from one input to the
// next.
std::vector<std::uint8_t> g_page;
std::vector<std::uint8_t> g_stream;
shell::AssetEntry g_entry;

// Aborts rather than returns, so libFuzzer records the input as a crash. Unlike assert, it stays
// active when NDEBUG is defined.
void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::ifstream in(VANTO_SOURCE_DIR "/frontend/index.html", std::ios::binary);
  g_page.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  check(!g_page.empty(), "frontend/index.html readable");
  g_stream.resize(BrotliEncoderMaxCompressedSize(g_page.size()) + 16);
  // Passed in as the buffer's capacity; the encoder overwrites it with the length actually
  // written.
  std::size_t size = g_stream.size();
  check(BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, g_page.size(),
                              g_page.data(), &size, g_stream.data()) == BROTLI_TRUE,
        "loader page compresses");
  // Cut the buffer to the stream's real length before the entry is built from it, or the entry
  // would cover unused bytes too.
  g_stream.resize(size);
  g_entry = {"/index.html", g_stream};
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The input has no terminating zero and may contain zero bytes, so the view takes its length
  // from size.
  const std::string_view request(reinterpret_cast<const char*>(data), size);

  const std::string key = shell::asset_key_for_request(request);
  check(!key.empty() && key.front() == '/', "key begins with /");
  check(key == "/" || !key.ends_with('/'), "no trailing / in a key");
  check(key.find("//") == std::string::npos, "no empty segment in a key");
  check(shell::utf8::repair(key) == key, "key is valid UTF-8");

  const shell::EmbeddedAssets assets(shell::AssetTable{{&g_entry, 1}, {}, {}});
  const auto response = shell::serve_asset(assets, request, "http://vanto.localhost", shell::SecuritySettings{});
  check(response.has_value(), "a response");
  check(response->status == 200, "status 200");
  // The entry holds the Brotli stream, so equality with the plain page also shows that the body
  // was decompressed.
  check(response->body == g_page, "the loader page");
  check(response->content_type == "text/html", "text/html");
  check(response->headers.size() == 1 && response->headers[0].first == "Access-Control-Allow-Origin" &&
            response->headers[0].second == "http://vanto.localhost",
        "only the allowed-origin header");
  return 0;
}
