#include "frontend.hpp"

#include <brotli/encode.h>

#include <algorithm>

#include "input.hpp"

namespace fs = std::filesystem;

namespace contextgen {
namespace {

std::vector<std::uint8_t> brotli_compress(const std::string& data) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(data.size()) + 16);
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, data.size(),
                             reinterpret_cast<const std::uint8_t*>(data.data()), &size, out.data()))
    throw InputError{"brotli compression failed"};
  out.resize(size);
  return out;
}

}  // namespace

std::vector<Asset> read_frontend(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) input_error(dir, "", "the frontend folder does not exist");
  std::vector<Asset> assets;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::string key = "/" + fs::relative(it->path(), dir).generic_string();
    assets.push_back({key, brotli_compress(read_file(it->path()))});
  }
  if (ec) input_error(dir, "", ec.message());
  if (assets.empty()) input_error(dir, "", "the frontend folder holds no files");
  if (std::none_of(assets.begin(), assets.end(), [](const Asset& a) { return a.key == "/index.html"; }))
    input_error(dir / "index.html", "", "missing: the app's first page");
  std::sort(assets.begin(), assets.end(), [](const Asset& a, const Asset& b) { return a.key < b.key; });
  return assets;
}

}  // namespace contextgen
