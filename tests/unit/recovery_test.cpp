#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "shell/pages.hpp"
#include "shell/recovery.hpp"

namespace shell {
namespace {

using std::chrono::milliseconds;
using F = EngineFailure;
using R = Recovery;

struct Event {
  F failure;
  long at_ms;
  R expected;
};

struct Case {
  const char* name;
  std::vector<Event> events;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class FailurePolicyTable : public ::testing::TestWithParam<Case> {};

TEST_P(FailurePolicyTable, DecidesEachFailureInTurn) {
  FailurePolicy policy;
  const Case& c = GetParam();
  for (std::size_t i = 0; i < c.events.size(); ++i) {
    const Event& e = c.events[i];
    EXPECT_EQ(policy.on_failure(e.failure, milliseconds(e.at_ms)), e.expected) << c.name << ", failure #" << i + 1;
  }
}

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

TEST(FailurePolicy, CountsRecreations) {
  FailurePolicy policy;
  EXPECT_EQ(policy.engine_recreations(), 0);
  policy.on_failure(F::browser_process, milliseconds(0));
  EXPECT_EQ(policy.engine_recreations(), 1);
  policy.on_failure(F::browser_process, milliseconds(1));
  EXPECT_EQ(policy.engine_recreations(), 1);
}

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

}  // namespace
}  // namespace shell
