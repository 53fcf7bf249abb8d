// The embedded asset provider and the serving rule, over small tables made
// here with the reference Brotli encoder.
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "shell/assets.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }
std::string text_of(const Bytes& b) { return std::string(b.begin(), b.end()); }

Bytes compress(const Bytes& plain) {
  Bytes out(BrotliEncoderMaxCompressedSize(plain.size()) + 16);
  std::size_t size = out.size();
  const bool ok = BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, plain.size(),
                                        plain.data(), &size, out.data()) == BROTLI_TRUE;
  EXPECT_TRUE(ok);
  out.resize(size);
  return out;
}

// A table that owns its keys and streams; the AssetTable views them.
class TestTable {
 public:
  // key -> stored stream (already compressed, or deliberately broken)
  explicit TestTable(std::map<std::string, Bytes> streams) : streams_(std::move(streams)) {
    for (const auto& [key, bytes] : streams_) entries_.push_back({key, bytes});  // std::map keeps keys sorted
  }
  [[nodiscard]] shell::AssetTable table() const { return {entries_, {}, {}}; }

 private:
  std::map<std::string, Bytes> streams_;
  std::vector<shell::AssetEntry> entries_;
};

Bytes loader_page() {
  std::ifstream in(std::string(VANTO_SOURCE_DIR) + "/frontend/index.html", std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

constexpr std::string_view kOrigin = "http://vanto.localhost";

using Headers = std::vector<std::pair<std::string, std::string>>;

// ---------------------------------------------------------------- the loader page

class LoaderTable : public ::testing::Test {
 protected:
  Bytes page = loader_page();
  TestTable fixture{{{"/index.html", compress(page)}}};
  shell::EmbeddedAssets assets{fixture.table()};
};

TEST_F(LoaderTable, PageIsTheExpectedFile) {
  ASSERT_EQ(page.size(), 586u) << "frontend/index.html";
  EXPECT_EQ(std::count(page.begin(), page.end(), '\n'), 9);
  EXPECT_EQ(page.back(), '\n');
}

TEST_F(LoaderTable, EveryRequestShowsTheLoaderPage) {
  const std::string long_path = "/" + std::string(1 << 20, 'a');
  const std::string long_escapes = [] {
    std::string s;
    for (int i = 0; i < (1 << 18); ++i) s += "%c3";
    return s;
  }();
  const std::string_view requests[] = {
      "/",
      "",
      "/index.html",
      "/index",
      "/index.html/",
      "/index.html?x=1&y=2",
      "/index.html#top",
      "/?query",
      "#fragment",
      "?",
      "/a/b/c/d/e/page.html",
      "/deep/path/without/extension",
      "/style.css",
      "/app.js",
      "/image.png",
      "/..",
      "/../../../../etc/passwd",
      "/a/../index.html",
      "/%2e%2e/%2e%2e/secret",
      "..\\..\\windows\\win.ini",
      "%",
      "/%",
      "/%zz",
      "/%c3",
      "/%c3%28",
      "/%ff%fe%fd",
      "/\xff\xfe",
      "/\xc3",
      "/\xed\xa0\x80",
      std::string_view("/a\0b", 4),
      std::string_view("\0", 1),
      "/%00",
      "//",
      "///index.html",
      "/./index.html",
      "index.html",
      "/INDEX.HTML",
      long_path,
      long_escapes,
  };
  for (const auto request : requests) {
    SCOPED_TRACE(testing::Message() << "request \"" << request.substr(0, 60) << "\"");
    const auto response = shell::serve_asset(assets, request, kOrigin, shell::SecuritySettings{});
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, page);
    EXPECT_EQ(response->content_type, "text/html");
    EXPECT_EQ(response->headers, (Headers{{"Access-Control-Allow-Origin", std::string(kOrigin)}}));
  }
}

TEST_F(LoaderTable, ProviderAnswers) {
  const auto got = assets.get("/index.html");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, page);
  // Exact, case-sensitive comparison of the whole key.
  for (std::string_view key : {"/INDEX.HTML", "index.html", "/index.htm", "/index.html/", "/", ""}) {
    EXPECT_FALSE(assets.get(key).has_value()) << key;
  }
  // Each look-up yields its own buffer.
  auto first = assets.get("/index.html");
  first->at(0) = 'X';
  EXPECT_EQ(assets.get("/index.html"), page);

  const auto listed = assets.list();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].first, "/index.html");
  const auto stored = fixture.table().entries[0].bytes;
  EXPECT_EQ(listed[0].second.data(), stored.data()) << "listed bytes are the stored ones, not a copy";
  EXPECT_EQ(listed[0].second.size(), stored.size());
  EXPECT_TRUE(assets.csp_hashes("/index.html").empty());
}

// ---------------------------------------------------------------- the key

TEST(AssetKey, FollowsTheRule) {
  struct Row {
    std::string_view request;
    std::string_view key;
  };
  const Row rows[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/index.html/", "/index.html"},
      {"/dir//", "/dir"},  // only one trailing "/" is cut; the empty segment left names nothing
      {"/a/b?c/d#e", "/a/b"},
      {"/a#b?c", "/a"},
      {"index.html", "/index.html"},
      {"/a/../b", "/a/../b"},
      {"/%2e%2e/x", "/../x"},
      {"/a//b/./c", "/a/b/c"},
      {"/a%20b", "/a b"},
      {"/%E2%82%AC", "/\xE2\x82\xAC"},
      {"/%e2%82%ac", "/\xE2\x82\xAC"},
      {"/a%2Fb", "/a/b"},
      {"/%", "/%"},
      {"/%z", "/%z"},
      {"/%zz", "/%zz"},
      {"/%4", "/%4"},
      {"/%c3", "/\xEF\xBF\xBD"},
      {"/%c3x", "/\xEF\xBF\xBDx"},
      {"/%ff%41", "/\xEF\xBF\xBD"
                  "A"},
      {"/\xe2\x82", "/\xEF\xBF\xBD"},
      {"/\xc0\xaf", "/\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong "/" is two bad bytes, not a separator
      {"/%00", std::string_view("/\0", 2)},
      {"/%2F", "/"},
  };
  for (const auto& r : rows) EXPECT_EQ(shell::asset_key_for_request(r.request), r.key) << r.request;
}

// ---------------------------------------------------------------- candidates

TEST(ServeAsset, CandidateOrder) {
  TestTable fixture{{
      {"/a", compress(bytes_of("plain a"))},
      {"/a.html", compress(bytes_of("<!DOCTYPE html><p>a"))},
      {"/b.html", compress(bytes_of("<!doctype html><p>b"))},
      {"/dir/index.html", compress(bytes_of("<!doctype html><p>dir"))},
      {"/dir.html", compress(bytes_of("<!doctype html><p>dir.html"))},
      {"/index.html", compress(bytes_of("<!doctype html><p>root"))},
  }};
  const shell::EmbeddedAssets assets(fixture.table());
  struct Row {
    std::string_view request;
    std::string_view body;
    std::string_view type;
  };
  const Row rows[] = {
      {"/a", "plain a", "application/octet-stream"},   // the key itself wins over key + ".html"
      {"/a.html", "<!DOCTYPE html><p>a", "text/html"},  // the key itself
      {"/b", "<!doctype html><p>b", "text/html"},       // key + ".html"
      {"/b/", "<!doctype html><p>b", "text/html"},
      {"/dir", "<!doctype html><p>dir.html", "text/html"},  // ".html" before "/index.html"
      {"/dir/index", "<!doctype html><p>dir", "text/html"},
      {"/dir/index.html", "<!doctype html><p>dir", "text/html"},
      {"/dir/", "<!doctype html><p>dir.html", "text/html"},
      {"/c", "<!doctype html><p>root", "text/html"},  // nothing else: "/index.html"
      {"/dir/x", "<!doctype html><p>root", "text/html"},
      {"/A", "<!doctype html><p>root", "text/html"},
  };
  for (const auto& r : rows) {
    const auto response = shell::serve_asset(assets, r.request, kOrigin, {});
    ASSERT_TRUE(response.has_value()) << r.request;
    EXPECT_EQ(text_of(response->body), r.body) << r.request;
    EXPECT_EQ(response->content_type, r.type) << r.request;
  }
}

TEST(ServeAsset, DirectoryIndexCandidate) {
  TestTable fixture{{
      {"/dir/index.html", compress(bytes_of("<!doctype html>dir"))},
      {"/index.html", compress(bytes_of("<!doctype html>root"))},
  }};
  const shell::EmbeddedAssets assets(fixture.table());
  for (std::string_view request : {"/dir", "/dir/", "/dir?x", "/%64ir"}) {
    const auto response = shell::serve_asset(assets, request, kOrigin, {});
    ASSERT_TRUE(response.has_value()) << request;
    EXPECT_EQ(text_of(response->body), "<!doctype html>dir") << request;
  }
}

TEST(ServeAsset, BrokenStreamCountsAsMissing) {
  Bytes truncated = compress(bytes_of("<!doctype html>never seen, the stream is cut short"));
  truncated.resize(truncated.size() / 2);
  Bytes trailing = compress(bytes_of("<!doctype html>never seen either"));
  trailing.push_back(0x00);
  TestTable fixture{{
      {"/bad.html", truncated},
      {"/junk", {0xFF, 0xFF, 0xFF, 0xFF}},
      {"/empty", {}},
      {"/trailing", trailing},
      {"/index.html", compress(bytes_of("<!doctype html>root"))},
  }};
  const shell::EmbeddedAssets assets(fixture.table());
  for (std::string_view key : {"/bad.html", "/junk", "/empty", "/trailing"}) EXPECT_FALSE(assets.get(key)) << key;
  for (std::string_view request : {"/bad", "/bad.html", "/junk", "/empty", "/trailing"}) {
    const auto response = shell::serve_asset(assets, request, kOrigin, {});
    ASSERT_TRUE(response.has_value()) << request;
    EXPECT_EQ(text_of(response->body), "<!doctype html>root") << request;
  }

  TestTable all_broken{{{"/index.html", truncated}}};
  const shell::EmbeddedAssets broken(all_broken.table());
  EXPECT_FALSE(shell::serve_asset(broken, "/", kOrigin, {}).has_value());
  EXPECT_FALSE(shell::serve_asset(broken, "/index.html", kOrigin, {}).has_value());

  const shell::EmbeddedAssets empty(shell::AssetTable{});
  EXPECT_FALSE(shell::serve_asset(empty, "/", kOrigin, {}).has_value());
  EXPECT_TRUE(empty.list().empty());
}

TEST(ServeAsset, EmptyAssetIsServed) {
  TestTable fixture{{{"/empty.txt", compress({})}, {"/index.html", compress(bytes_of("<!doctype html>root"))}}};
  const shell::EmbeddedAssets assets(fixture.table());
  const auto response = shell::serve_asset(assets, "/empty.txt", kOrigin, {});
  ASSERT_TRUE(response.has_value());
  EXPECT_TRUE(response->body.empty());
  EXPECT_EQ(response->content_type, "application/octet-stream");
}

// ---------------------------------------------------------------- headers

TEST(ServeAsset, ConfiguredHeadersAndPolicy) {
  TestTable fixture{{{"/index.html", compress(bytes_of("<!doctype html>root"))}}};
  const shell::EmbeddedAssets assets(fixture.table());

  shell::SecuritySettings text_policy;
  text_policy.csp = shell::CspPolicy{std::string("default-src 'self'")};
  text_policy.headers = std::map<std::string, std::string>{
      {"X-Frame-Options", "DENY"},
      {"Cross-Origin-Opener-Policy", "same-origin"},
  };
  auto response = shell::serve_asset(assets, "/", "https://vanto.localhost", text_policy);
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->headers, (Headers{
                                   {"Access-Control-Allow-Origin", "https://vanto.localhost"},
                                   {"Content-Security-Policy", "default-src 'self'"},
                                   {"Cross-Origin-Opener-Policy", "same-origin"},
                                   {"X-Frame-Options", "DENY"},
                               }));

  shell::SecuritySettings map_policy;
  map_policy.csp = shell::CspPolicy{std::map<std::string, std::vector<std::string>>{
      {"default-src", {"'self'"}},
      {"img-src", {"'self'", "data:"}},
      {"upgrade-insecure-requests", {}},
  }};
  response = shell::serve_asset(assets, "/", kOrigin, map_policy);
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->headers,
            (Headers{{"Access-Control-Allow-Origin", std::string(kOrigin)},
                     {"Content-Security-Policy", "default-src 'self'; img-src 'self' data:; upgrade-insecure-requests"}}));

  // Configuration cannot replace the shell's own headers, nor send a header
  // that would break the response's header block.
  shell::SecuritySettings hostile;
  hostile.headers = std::map<std::string, std::string>{
      {"access-control-allow-origin", "*"},
      {"Content-Type", "text/plain"},
      {"X-Split", "a\r\nSet-Cookie: x=1"},
      {"Bad Name", "v"},
      {"", "v"},
      {"X-Ok", "fine"},
  };
  response = shell::serve_asset(assets, "/", kOrigin, hostile);
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->content_type, "text/html");
  EXPECT_EQ(response->headers, (Headers{{"Access-Control-Allow-Origin", std::string(kOrigin)}, {"X-Ok", "fine"}}));
}

// ---------------------------------------------------------------- sniffing

TEST(SniffContentType, DoctypeAtTheStart) {
  struct Row {
    std::string_view content;
    std::string_view type;
  };
  const Row rows[] = {
      {"<!doctype html>", "text/html"},
      {"<!DOCTYPE HTML>", "text/html"},
      {"<!DocType Html><p>", "text/html"},
      {"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\">", "text/html"},
      {"<!doctype html\n>", "text/html"},
      {"<!doctype html", "application/octet-stream"},       // no ">"
      {"<!doctype htmlx>", "application/octet-stream"},     // another word
      {" <!doctype html>", "application/octet-stream"},     // not at the start
      {"<html><body>", "application/octet-stream"},
      {"body{margin:0}", "application/octet-stream"},
      {"", "application/octet-stream"},
  };
  for (const auto& r : rows) {
    const auto b = bytes_of(r.content);
    EXPECT_EQ(shell::sniff_content_type(b), r.type) << r.content;
  }
}

TEST(EmbeddedAssets, HashesForAPage) {
  static constexpr std::string_view kGlobal[] = {"'sha256-global'"};
  static constexpr std::string_view kPage[] = {"'sha256-page1'", "'sha256-page2'"};
  static constexpr shell::PageHashes kPages[] = {{"/index.html", kPage}};
  const shell::EmbeddedAssets assets(shell::AssetTable{{}, kGlobal, kPages});
  EXPECT_EQ(assets.csp_hashes("/index.html"),
            (std::vector<std::string_view>{"'sha256-global'", "'sha256-page1'", "'sha256-page2'"}));
  EXPECT_EQ(assets.csp_hashes("/other.html"), (std::vector<std::string_view>{"'sha256-global'"}));
}

}  // namespace
