// The compiled-in asset provider and the rule that maps a request under the
// app's own origin to a response. Nothing here touches the file system.
#include "shell/assets.hpp"

#include <algorithm>
#include <array>
#include <variant>

#include "text/ascii.hpp"
#include "text/brotli.hpp"
#include "text/utf8.hpp"

namespace shell {
namespace {

constexpr std::string_view kFallbackKey = "/index.html";
constexpr std::string_view kAllowOriginHeader = "Access-Control-Allow-Origin";
constexpr std::string_view kCspHeader = "Content-Security-Policy";

using ascii::iequals;


std::string csp_text(const CspPolicy& policy) {
  if (const auto* text = std::get_if<std::string>(&policy)) return *text;
  std::string out;
  for (const auto& [directive, sources] : std::get<1>(policy)) {
    if (!out.empty()) out += "; ";
    out += directive;
    for (const auto& source : sources) out += " " + source;
  }
  return out;
}

// A header that can be sent as given: a token name, and a value without
// line breaks or NUL (which would split or end the header block).
bool sendable_header(std::string_view name, std::string_view value) {
  constexpr std::string_view kTokenPunct = "!#$%&'*+-.^_`|~";
  const bool name_ok = !name.empty() && std::all_of(name.begin(), name.end(), [&](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           kTokenPunct.find(c) != std::string_view::npos;
  });
  const bool value_ok =
      std::none_of(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
  return name_ok && value_ok;
}

}  // namespace

// ---------------------------------------------------------------- provider

std::optional<std::vector<std::uint8_t>> EmbeddedAssets::get(std::string_view key) const {
  const auto entries = table_.entries;
  const auto it = std::lower_bound(entries.begin(), entries.end(), key,
                                   [](const AssetEntry& e, std::string_view k) { return e.key < k; });
  if (it == entries.end() || it->key != key) return std::nullopt;
  // Decompressed afresh on every look-up; nothing is cached.
  return brotli_decompress(it->bytes);
}

std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> EmbeddedAssets::list() const {
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> out;
  out.reserve(table_.entries.size());
  for (const auto& e : table_.entries) out.emplace_back(e.key, e.bytes);
  return out;
}

std::vector<std::string_view> EmbeddedAssets::csp_hashes(std::string_view page_key) const {
  std::vector<std::string_view> out(table_.global_hashes.begin(), table_.global_hashes.end());
  for (const auto& page : table_.page_hashes) {
    if (page.key == page_key) out.insert(out.end(), page.hashes.begin(), page.hashes.end());
  }
  return out;
}

// ---------------------------------------------------------------- serving

std::string asset_key_for_request(std::string_view request_path) {
  // Only the path counts.
  std::string_view path = request_path.substr(0, request_path.find_first_of("?#"));
  // One trailing "/" goes.
  if (path.ends_with('/')) path.remove_suffix(1);
  // Escapes decoded; bytes that are not UTF-8 become U+FFFD.
  const std::string decoded = utf8::repair(utf8::percent_decode(path));
  std::string_view rest = decoded;
  if (rest.empty()) rest = kFallbackKey.substr(1);
  else if (rest.front() == '/') rest.remove_prefix(1);
  // Segments joined under a leading "/". Empty and "." segments name
  // nothing and are left out; ".." stays, unresolved: keys are only ever
  // compared with the table's keys, never used as file names.
  std::string key;
  key.reserve(rest.size() + 1);
  std::size_t start = 0;
  while (start <= rest.size()) {
    auto end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    const auto segment = rest.substr(start, end - start);
    if (!segment.empty() && segment != ".") {
      key.push_back('/');
      key.append(segment);
    }
    start = end + 1;
  }
  if (key.empty()) key.push_back('/');
  return key;
}

std::string sniff_content_type(std::span<const std::uint8_t> content) {
  const std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
  constexpr std::string_view kDoctype = "<!doctype html";
  if (text.size() > kDoctype.size() && iequals(text.substr(0, kDoctype.size()), kDoctype)) {
    // "<!doctype html>" or "<!DOCTYPE html PUBLIC ...>", not "<!doctype htmlx>".
    const char next = text[kDoctype.size()];
    const bool boundary = next == '>' || next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '\f';
    if (boundary && text.find('>', kDoctype.size()) != std::string_view::npos) return "text/html";
  }
  return "application/octet-stream";
}

std::optional<AssetResponse> serve_asset(const AssetProvider& assets, std::string_view request_path,
                                         std::string_view webview_origin, const SecuritySettings& security) {
  const std::string key = asset_key_for_request(request_path);
  const std::string base = key == "/" ? std::string() : key;
  const std::array<std::string, 4> candidates{key, base + ".html", base + "/index.html", std::string(kFallbackKey)};
  std::optional<std::vector<std::uint8_t>> body;
  for (const auto& candidate : candidates) {
    body = assets.get(candidate);
    if (body) break;
  }
  if (!body) return std::nullopt;

  AssetResponse response;
  response.content_type = sniff_content_type(*body);
  response.body = std::move(*body);
  response.headers.emplace_back(kAllowOriginHeader, webview_origin);
  if (security.csp) response.headers.emplace_back(kCspHeader, csp_text(*security.csp));
  if (security.headers) {
    for (const auto& [name, value] : *security.headers) {
      // The shell's own headers and the content type are not overridden by
      // configuration, and nothing is sent that could break the header block.
      if (iequals(name, kAllowOriginHeader) || iequals(name, kCspHeader) || iequals(name, "Content-Type")) continue;
      if (!sendable_header(name, value)) continue;
      response.headers.emplace_back(name, value);
    }
  }
  return response;
}

}  // namespace shell
