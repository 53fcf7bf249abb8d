// What a web view does when its engine's processes fail, as a table of
// failures in turn.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "web_app/recovery.hpp"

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

}  // namespace
}  // namespace shell
