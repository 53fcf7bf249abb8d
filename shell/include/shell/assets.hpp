// Compiled-in web content: the table, the provider the shell asks, and the
// rule that turns a request address into a response.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/config.hpp"

namespace shell {

struct AssetEntry {
  std::string_view key;                 // begins with "/"
  std::span<const std::uint8_t> bytes;  // Brotli stream, constant data
};

struct PageHashes {
  std::string_view key;
  std::span<const std::string_view> hashes;
};

// Constant descriptor over compiled-in data; copying it copies three views.
struct AssetTable {
  std::span<const AssetEntry> entries;  // sorted by key
  std::span<const std::string_view> global_hashes;
  std::span<const PageHashes> page_hashes;
};

class AssetProvider {
 public:
  virtual ~AssetProvider() = default;
  // Called once by the shell when its event loop is ready.
  virtual void setup() = 0;
  // The decompressed bytes of the entry whose key equals `key`, in a fresh
  // buffer; nothing if there is none or it fails to decompress.
  [[nodiscard]] virtual std::optional<std::vector<std::uint8_t>> get(std::string_view key) const = 0;
  // Every (key, stored bytes) pair, still compressed.
  [[nodiscard]] virtual std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> list() const = 0;
  // Content-security hashes that apply to a page.
  [[nodiscard]] virtual std::vector<std::string_view> csp_hashes(std::string_view page_key) const = 0;
};

// The provider over a compiled-in table.
class EmbeddedAssets final : public AssetProvider {
 public:
  explicit EmbeddedAssets(AssetTable table) : table_(table) {}
  void setup() override {}
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> get(std::string_view key) const override;
  [[nodiscard]] std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> list() const override;
  [[nodiscard]] std::vector<std::string_view> csp_hashes(std::string_view page_key) const override;

 private:
  AssetTable table_;
};

struct AssetResponse {
  int status = 200;
  std::vector<std::uint8_t> body;
  std::string content_type;
  // Header name -> value, in the order they are sent.
  std::vector<std::pair<std::string, std::string>> headers;
};

// The key a request address maps to (steps 1-5 of the serving rule).
std::string asset_key_for_request(std::string_view request_path);

// Serves a request to the app's own origin. `request_path` is the address's
// path with any query or fragment (the part after the authority);
// `webview_origin` is the origin the web view's pages have.
std::optional<AssetResponse> serve_asset(const AssetProvider& assets, std::string_view request_path,
                                         std::string_view webview_origin, const SecuritySettings& security);

// Recognises a content type from the start of the content.
std::string sniff_content_type(std::span<const std::uint8_t> content);

}  // namespace shell
