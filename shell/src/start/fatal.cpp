/*
 * Reports fatal failures on standard error and turns them into an exit status. fail writes the
 * report under the calling thread's name, then throws FatalFailure, which start_runtime catches
 * and maps to 101. The name is thread-local, so each thread has to set its own.
 */
#include "shell/fatal.hpp"

#include <cstdio>
#include <string>

#include "start/os_thread.hpp"

namespace shell {
namespace {
thread_local std::string t_thread_name = "<unnamed>";
}  // namespace

std::string_view current_thread_name() { return t_thread_name; }

void set_current_thread_name(std::string_view name) {
  t_thread_name.assign(name);
  os::name_current_thread(name);
}

void write_failure_report(std::string_view message, std::string_view detail, SourcePosition where) {
  // Built whole first, so that one fwrite sends it instead of pieces that other threads' output
  // could split.
  std::string report = "thread '";
  report += t_thread_name;
  report += "' failed at ";
  report += where.file_name();
  report += ':';
  report += std::to_string(where.line_number());
  report += ":\n";
  report += message;
  if (!detail.empty()) {
    report += ": ";
    report += detail;
  }
  report += '\n';
  // Without a standard error stream (a GUI program) the write fails quietly.
  std::fwrite(report.data(), 1, report.size(), stderr);
  std::fflush(stderr);
}

void fail(std::string_view message, std::string_view detail, SourcePosition where) {
  write_failure_report(message, detail, where);
  throw FatalFailure{};
}

int start_runtime(void (*body)()) {
  set_current_thread_name("main");
  // Catches only FatalFailure thrown on this thread; other exceptions pass through.
  try {
    body();
  } catch (const FatalFailure&) {
    // The report was written where the failure arose.
    std::fflush(nullptr);
    return 101;
  }
  std::fflush(nullptr);
  return 0;
}

}  // namespace shell
