// The shell's own pages: what they say, the paths they answer on, and how
// those paths shadow the assets on the shell's origin.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "serving/pages.hpp"

namespace shell {
namespace {

TEST(ShellPages, TheFailurePageIsShortHtmlWithARetryButton) {
  auto page = shell_page(kProcessFailedPage);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->substr(0, 15), "<!doctype html>");
  EXPECT_NE(page->find("<button"), std::string_view::npos);
  EXPECT_NE(page->find("Retry"), std::string_view::npos);
  EXPECT_LT(page->size(), 4096u);
}

TEST(ShellPages, TheOfflinePageSaysSoWithARetryButton) {
  auto page = shell_page(kOfflinePage);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->substr(0, 15), "<!doctype html>");
  EXPECT_NE(page->find("cannot reach its service"), std::string_view::npos);
  EXPECT_NE(page->find("Retry"), std::string_view::npos);
}

TEST(ShellPages, OnlyTheirOwnPathsAnswer) {
  struct PathCase {
    std::string_view path;
    bool served;
  };
  for (const PathCase& c : {PathCase{"/__shell/process-failed.html", true},
                            PathCase{"/__shell/process-failed.html?x=1", true},
                            PathCase{"/__shell/process-failed.html#top", true},
                            PathCase{"/__shell/offline.html?address=x&retry=1", true},
                            PathCase{"/__shell/", false}, PathCase{"/__shell/process-failed", false},
                            PathCase{"/index.html", false}, PathCase{"/__SHELL/process-failed.html", false},
                            PathCase{"/a/__shell/process-failed.html", false}, PathCase{"", false}}) {
    EXPECT_EQ(shell_page(c.path).has_value(), c.served) << c.path;
  }
}

// Every key has an asset: whatever the origin does not serve from the assets
// is the shell's rule at work.
class EveryKeyExists final : public AssetProvider {
 public:
  void setup() override {}
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> get(std::string_view key) const override {
    std::string body = "asset " + std::string(key);
    return std::vector<std::uint8_t>(body.begin(), body.end());
  }
  [[nodiscard]] std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> list() const override {
    return {};
  }
  [[nodiscard]] std::vector<std::string_view> csp_hashes(std::string_view) const override { return {}; }
};

TEST(ShellPages, TheirPathsShadowTheAssets) {
  const EveryKeyExists assets;
  struct Case {
    std::string_view path;
    std::string_view served;  // "shell": the shell's page; "": nothing; else the asset's body
  };
  const Case cases[] = {
      {"/__shell/offline.html?address=x", "shell"},
      {"/__shell/process-failed.html", "shell"},
      {"/__shell/unknown.html", ""},  // no asset answers under the prefix, not even the fallback
      {"/__shell/", ""},
      {"/%5F%5Fshell/offline.html", ""},  // another spelling of the same key
      {"/index.html", "asset /index.html"},
      {"/__shellx/offline.html", "asset /__shellx/offline.html"},
      {"/a/__shell/offline.html", "asset /a/__shell/offline.html"},
  };
  for (const Case& c : cases) {
    std::optional<AssetResponse> response = serve_origin_request(assets, c.path, "http://app.localhost", {});
    if (c.served.empty()) {
      EXPECT_FALSE(response) << c.path;
      continue;
    }
    ASSERT_TRUE(response) << c.path;
    const std::string body(response->body.begin(), response->body.end());
    if (c.served == "shell") {
      EXPECT_EQ(body, *shell_page(c.path)) << c.path;
      EXPECT_EQ(response->content_type, "text/html") << c.path;
    } else {
      EXPECT_EQ(body, c.served) << c.path;
    }
  }
}

}  // namespace
}  // namespace shell
