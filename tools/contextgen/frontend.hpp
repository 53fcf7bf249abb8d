// The frontend folder: every file, Brotli-compressed, keyed by its path
// under the folder ("/index.html").
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace contextgen {

struct Asset {
  std::string key;
  std::vector<std::uint8_t> compressed;
};

// Sorted by key; fails (InputError) on a missing or empty folder, or one
// without index.html.
std::vector<Asset> read_frontend(const std::filesystem::path& dir);

}  // namespace contextgen
