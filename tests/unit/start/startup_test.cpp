// The runtime start routine's statuses: zero for a normal return, 101 and
// the failure report for a fatal failure.
#include <gtest/gtest.h>

#include <string>

#include "shell/fatal.hpp"

namespace {

int g_calls = 0;
void returns_normally() { ++g_calls; }
void fails_fatally() { shell::fail("something went wrong", "because of this"); }

TEST(StartRuntime, NormalReturnIsStatusZeroAndFatalFailureIs101) {
  g_calls = 0;
  EXPECT_EQ(shell::start_runtime(returns_normally), 0);
  EXPECT_EQ(g_calls, 1);

  testing::internal::CaptureStderr();
  EXPECT_EQ(shell::start_runtime(fails_fatally), 101);
  std::string report = testing::internal::GetCapturedStderr();
  // The thread's name, the position of the failed check, message and detail.
  EXPECT_EQ(report.rfind("thread 'main' failed at ", 0), 0u) << report;
  EXPECT_NE(report.find("startup_test.cpp:"), std::string::npos) << report;
  EXPECT_NE(report.find("\nsomething went wrong: because of this\n"), std::string::npos) << report;
}

}  // namespace
