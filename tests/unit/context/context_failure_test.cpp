// A context whose development address does not parse: creation fails
// fatally with a report naming the problem, and yields no context at all.
#include <gtest/gtest.h>

#include <optional>

#include "shell/thread.hpp"
#include "shell/context.hpp"
#include "shell/fatal.hpp"

TEST(FailingContext, BadDevelopmentAddressFailsFatallyWithAReport) {
  std::optional<shell::AppContext> slot;
  bool failed = false;
  testing::internal::CaptureStderr();
  {
    auto thread = shell::Thread::spawn("create-generated-app-context", 8 << 20, [&] {
      try {
        slot.emplace(create_context(kAppAssets));
      } catch (const shell::FatalFailure&) {
        failed = true;
      }
    });
    ASSERT_TRUE(thread.ok()) << thread.error().message;
    thread->join();
  }
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(failed);
  EXPECT_FALSE(slot.has_value());
  EXPECT_NE(report.find("thread 'create-generated-app-context' failed at "), std::string::npos) << report;
  EXPECT_NE(report.find("create_context.cpp:"), std::string::npos) << report;
  EXPECT_NE(report.find("failed to parse the address of build.dev_url: "), std::string::npos) << report;
}
