#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "serving/pages.hpp"
#include "web_app/recovery.hpp"

namespace shell {
namespace {

using std::chrono::milliseconds;
using F = EngineFailure;
using R = Recovery;

// One failure and the answer it must get. at_ms is the time since the start of the case, not the
// gap since the previous event.
struct Event {
  F failure;
  long at_ms;
  R expected;
};

struct Case {
  const char* name;
  std::vector<Event> events;
  // GoogleTest finds this function by argument lookup and prints the name in its messages, where
  // it would otherwise dump the bytes of the struct.
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

// Empty because the state lives in the test body, where each case gets its own policy.
class FailurePolicyTable : public ::testing::TestWithParam<Case> {};

// One policy sees the whole sequence, so each answer depends on the events before it. With render
// failures at 0 and 1'000, one at 59'999 is the third within the minute and shows the page. With
// failures at 0 and 40'000, one at 60'000 still reloads, because the first is then exactly a
// minute old and no longer counts.
TEST_P(FailurePolicyTable, DecidesEachFailureInTurn) {
  FailurePolicy policy;
  const Case& c = GetParam();
  for (std::size_t i = 0; i < c.events.size(); ++i) {
    const Event& e = c.events[i];
    // A wrong answer does not stop the loop, so the rest of the sequence is still checked.
    // Failures are numbered from one in the message.
    EXPECT_EQ(policy.on_failure(e.failure, milliseconds(e.at_ms)), e.expected) << c.name << ", failure #" << i + 1;
  }
}

// Test names may not contain the spaces and commas of the case names, so the suffix is the index,
// starting at case0. A row inserted in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailurePolicyTable,
    ::testing::Values(
        Case{"a single render failure reloads", {{F::render_process, 0, R::reload}}},
        Case{"the third render failure within a minute shows the page",
             {{F::render_process, 0, R::reload}, {F::render_process, 1'000, R::reload},
              {F::render_process, 59'999, R::show_failure_page}}},
        Case{"failures a minute apart keep reloading",
             {{F::render_process, 0, R::reload}, {F::render_process, 40'000, R::reload},
              {F::render_process, 60'000, R::reload}, {F::render_process, 100'000, R::reload},
              {F::render_process, 120'000, R::reload}}},
        Case{"after the page, counting starts afresh",
             {{F::render_process, 0, R::reload}, {F::render_process, 1, R::reload},
              {F::render_process, 2, R::show_failure_page}, {F::render_process, 3, R::reload},
              {F::render_process, 4, R::reload}, {F::render_process, 5, R::show_failure_page}}},
        Case{"helper processes are the engine's own business",
             {{F::other, 0, R::none}, {F::other, 1, R::none}, {F::other, 2, R::none},
              {F::render_process, 3, R::reload}}},
        Case{"the browser process is recreated once, then the run ends",
             {{F::browser_process, 0, R::recreate_engine}, {F::browser_process, 600'000, R::give_up},
              {F::browser_process, 600'001, R::give_up}}},
        Case{"a recreated engine starts without earlier render failures",
             {{F::render_process, 0, R::reload}, {F::render_process, 1, R::reload},
              {F::browser_process, 2, R::recreate_engine}, {F::render_process, 3, R::reload},
              {F::render_process, 4, R::reload}, {F::render_process, 5, R::show_failure_page}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

// The one recreation is the run's: neither render failures nor the failure
// page between two ends of the browser process give it back.
TEST(FailurePolicy, RecreatesTheEngineOncePerRun) {
  FailurePolicy policy;
  EXPECT_EQ(policy.on_failure(F::browser_process, milliseconds(0)), R::recreate_engine);
  for (long at : {1, 2, 3}) policy.on_failure(F::render_process, milliseconds(at));
  EXPECT_EQ(policy.on_failure(F::other, milliseconds(4)), R::none);
  EXPECT_EQ(policy.on_failure(F::browser_process, milliseconds(3'600'000)), R::give_up);
  EXPECT_EQ(policy.on_failure(F::browser_process, milliseconds(3'600'001)), R::give_up);
}

TEST(ShellPages, TheFailurePageIsShortHtmlWithARetryButton) {
  auto page = shell_page(kProcessFailedPage);
  ASSERT_TRUE(page.has_value());
  // The literal is 15 characters long, so the page must open with it, with no blank or byte-order
  // mark before it.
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

// A query or fragment is cut off before the path is compared. The rest must match exactly,
// including case and the .html ending, and the prefix counts only at the start.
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
  // The body repeats the key, so a test can see which key was looked up, leading slash included.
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
    // "%5F" decodes to an underscore, so that row falls under the reserved prefix and gets no
    // asset; the page itself answers only to the plain spelling.
    std::optional<AssetResponse> response = serve_origin_request(assets, c.path, "http://app.localhost", {});
    // Rows that expect nothing are settled first, because the checks below dereference the
    // response.
    if (c.served.empty()) {
      EXPECT_FALSE(response) << c.path;
      continue;
    }
    ASSERT_TRUE(response) << c.path;
    const std::string body(response->body.begin(), response->body.end());
    // The marker cannot be mistaken for an asset, whose body starts with "asset ". The body is
    // compared with shell_page for the same path, so rewording a page does not break this test.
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
