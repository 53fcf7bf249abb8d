// Fatal failures: a failure report on the error stream, then unwinding to the
// thread's entry, which turns it into the process's exit status.
#pragma once

#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace shell {

// Where a check sits in the source: taken as a default argument, so it names
// the caller's position.
struct SourcePosition {
  const char* file = "";
  unsigned line = 0;
  [[nodiscard]] const char* file_name() const { return file; }
  [[nodiscard]] unsigned line_number() const { return line; }
  static constexpr SourcePosition current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
    return SourcePosition{file, line};
  }
};

// Thrown after the failure report has been written. Caught only by a thread's
// entry routine (the runtime start routine on the main thread, the
// context-creation thread's body); never by ordinary code.
struct FatalFailure {};

// Writes the failure report without unwinding: "thread '<name>' failed at
// <file>:<line>:\n<message>[: <detail>]".
void write_failure_report(std::string_view message, std::string_view detail = {},
                          SourcePosition where = SourcePosition::current());

// Writes "thread '<name>' failed at <file>:<line>:\n<message>[: <detail>]" to
// stderr and throws FatalFailure.
[[noreturn]] void fail(std::string_view message, std::string_view detail = {},
                       SourcePosition where = SourcePosition::current());

// Unwraps a result or fails with `message` and the error's description.
template <typename T>
T expect(Result<T> result, std::string_view message,
         SourcePosition where = SourcePosition::current()) {
  if (!result.ok()) fail(message, result.error().message, where);
  if constexpr (!std::is_void_v<T>) return std::move(result).value();
}

// The current thread's name as failure reports give it ("main" on the main
// thread once the runtime start routine has named it).
std::string_view current_thread_name();

// Names the current thread: kept for failure reports and handed to the
// operating system (thread name / thread description) where it has one.
void set_current_thread_name(std::string_view name);

// The runtime start routine: names the calling thread "main", runs `body`
// under a guard that turns a fatal failure into status 101, and returns the
// status (0 when `body` returns).
int start_runtime(void (*body)());

}  // namespace shell
