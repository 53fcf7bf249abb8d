// A thread of our own with a reserved stack and a name: the application
// creates its context on one (its tables are built deep in one call).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "shell/result.hpp"

namespace shell {

class Thread {
 public:
  // Starts `body` on a thread named `name` (in failure reports and, where
  // the system has one, at its level) with `stack_size` bytes reserved.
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
