// Fatal failures: the failure report, and expect() passing values and
// failing on errors.
#include <gtest/gtest.h>

#include <string>

#include "shell/fatal.hpp"

namespace {

// Captures standard error around each failure to check the report's text, where the message starts
// a line of its own and a colon appears only when a detail follows.
TEST(FailureReport, WithoutDetailThereIsNoColon) {
  testing::internal::CaptureStderr();
  shell::write_failure_report("just a message");
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("\njust a message\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("just a message:"), std::string::npos) << report;
}

TEST(Expect, PassesValuesAndFailsOnErrors) {
  EXPECT_EQ(shell::expect(shell::Result<int>(7), "unused"), 7);
  testing::internal::CaptureStderr();
  // The caller's text becomes the message and the error's own text the detail.
  EXPECT_THROW(shell::expect(shell::Result<int>(shell::Error{"the cause"}), "the check"), shell::FatalFailure);
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("\nthe check: the cause\n"), std::string::npos) << report;
}

}  // namespace
