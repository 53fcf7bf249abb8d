// The application builder and the start-up plumbing around it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/context.hpp"
#include "shell/result.hpp"

namespace shell {

class App;  // the running application, handed to the setup hook

using SetupHook = Result<void> (*)(App&);

class ShellBuilder {
 public:
  ShellBuilder();  // the shell's defaults: a setup hook that does nothing

  ShellBuilder& setup(SetupHook hook) {
    setup_ = hook;
    return *this;
  }

  // Builds the application from the context and runs the event loop on the
  // calling thread. When the loop ends the process exits from inside with
  // the loop's status, so this returns only with an error: the application
  // could not be built or run.
  static Result<void> run(ShellBuilder builder, AppContext context);

  [[nodiscard]] SetupHook setup_hook() const { return setup_; }

 private:
  SetupHook setup_;
};

// A thread of our own with a reserved stack.
class Thread {
 public:
  static Result<Thread> spawn(std::string name, std::size_t stack_size, std::function<void()> body);
  Thread(Thread&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Thread& operator=(Thread&& other) noexcept {
    if (this != &other) {
      join();
      handle_ = other.handle_;
      other.handle_ = nullptr;
    }
    return *this;
  }
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread() { join(); }
  // Blocks until the thread has ended (no time limit) and releases it.
  void join();

 private:
  Thread() = default;
  void* handle_ = nullptr;
};

}  // namespace shell
