// Threads with a reserved stack and a name, and a refused creation as an
// error value.
#include <gtest/gtest.h>

#include <string>

#include "shell/thread.hpp"
#include "shell/fatal.hpp"

#if defined(__linux__)
#include <pthread.h>
#endif

namespace {

TEST(Thread, RunsItsBodyUnderItsNameWithTheRequestedStack) {
  std::string seen_name;
#if defined(__linux__)
  std::size_t stack = 0;
#endif
  auto thread = shell::Thread::spawn("create-generated-app-context", 8u << 20, [&] {
    seen_name = std::string(shell::current_thread_name());
#if defined(__linux__)
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    char os_name[16] = {};
    pthread_getname_np(pthread_self(), os_name, sizeof os_name);
    EXPECT_STREQ(os_name, "create-generate");  // the system keeps 15 bytes
#endif
  });
  ASSERT_TRUE(thread.ok()) << thread.error().message;
  thread->join();
  EXPECT_EQ(seen_name, "create-generated-app-context");
#if defined(__linux__)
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
