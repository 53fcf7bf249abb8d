// The start-up plumbing: the runtime start routine's statuses, the failure
// report, and threads with a reserved stack and a name.
#include <gtest/gtest.h>

#include <string>

#include "shell/thread.hpp"
#include "shell/fatal.hpp"

#if defined(__linux__)
#include <pthread.h>
#endif

namespace {

// Runs the start routine, the failure report and thread creation for real and checks what a caller
// can observe: statuses, captured standard error, names and stack sizes. The counter shows that
// the start routine called its function once.
int g_calls = 0;
void returns_normally() { ++g_calls; }
void fails_fatally() { shell::fail("something went wrong", "because of this"); }

TEST(StartRuntime, NormalReturnIsStatusZeroAndFatalFailureIs101) {
  // The counter outlives a single run, so it is reset for when the tests are repeated in one
  // process.
  g_calls = 0;
  EXPECT_EQ(shell::start_runtime(returns_normally), 0);
  EXPECT_EQ(g_calls, 1);

  testing::internal::CaptureStderr();
  // The fatal failure ends as a status here instead of leaving start_runtime as an exception.
  EXPECT_EQ(shell::start_runtime(fails_fatally), 101);
  std::string report = testing::internal::GetCapturedStderr();
  // The thread's name, the position of the failed check, message and detail.
  EXPECT_EQ(report.rfind("thread 'main' failed at ", 0), 0u) << report;
  // The report names the file that called fail(), so renaming this file breaks the check.
  EXPECT_NE(report.find("startup_test.cpp:"), std::string::npos) << report;
  EXPECT_NE(report.find("\nsomething went wrong: because of this\n"), std::string::npos) << report;
}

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
  EXPECT_THROW(shell::expect(shell::Result<int>(shell::Error{"the cause"}), "the check"), shell::FatalFailure);
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("\nthe check: the cause\n"), std::string::npos) << report;
}

TEST(Thread, RunsItsBodyUnderItsNameWithTheRequestedStack) {
  std::string seen_name;
#if defined(__linux__)
  std::size_t stack = 0;
#endif
  // The body writes to the test's locals by reference, so they must outlive the thread. The stack
  // request is 8 MiB.
  auto thread = shell::Thread::spawn("create-generated-app-context", 8u << 20, [&] {
    seen_name = std::string(shell::current_thread_name());
#if defined(__linux__)
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    // Linux limits a thread name to 16 bytes with the closing zero, so the 28-character name is
    // cut there, while current_thread_name() still returns all of it.
    char os_name[16] = {};
    pthread_getname_np(pthread_self(), os_name, sizeof os_name);
    EXPECT_STREQ(os_name, "create-generate");  // the system keeps 15 bytes
#endif
  });
  ASSERT_TRUE(thread.ok()) << thread.error().message;
  // Joining comes before the results are read; otherwise the thread could still be writing them.
  thread->join();
  EXPECT_EQ(seen_name, "create-generated-app-context");
#if defined(__linux__)
  // At least, not exactly: the system may round the stack up.
  EXPECT_GE(stack, 8u << 20);
#endif
}

TEST(Thread, RefusedCreationIsAnErrorValue) {
  // No system grants a stack this large.
  auto thread = shell::Thread::spawn("too-big", static_cast<std::size_t>(-1) / 2, [] {});
  EXPECT_FALSE(thread.ok());
  if (!thread.ok()) {
    EXPECT_FALSE(thread.error().message.empty());
  }
}

}  // namespace
