#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "start/os_thread.hpp"
#include "shell/thread.hpp"
#include "shell/fatal.hpp"

namespace shell {
namespace {

struct Start {
  std::string name;
  std::function<void()> body;
};

void* thread_main(void* arg) {
  std::unique_ptr<Start> start(static_cast<Start*>(arg));
  set_current_thread_name(start->name);
  start->body();
  return nullptr;
}

}  // namespace

namespace os {
void name_current_thread(std::string_view name) {
  // On Linux the main thread's name is the process's name as ps and the
  // task managers show it: keep the program's own name there.
  if (static_cast<pid_t>(syscall(SYS_gettid)) == getpid()) return;
  // Linux keeps at most 15 bytes of a thread's name.
  std::string shortened(name.substr(0, 15));
  pthread_setname_np(pthread_self(), shortened.c_str());
}
}  // namespace os

Result<Thread> Thread::spawn(std::string name, std::size_t stack_size, std::function<void()> body) {
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) return Error{std::strerror(rc)};
  // The stack is mapped, not committed: pages are only backed once touched.
  int rc = pthread_attr_setstacksize(&attr, stack_size);
  auto start = std::make_unique<Start>(Start{std::move(name), std::move(body)});
  pthread_t tid{};
  if (rc == 0) rc = pthread_create(&tid, &attr, thread_main, start.get());
  pthread_attr_destroy(&attr);
  if (rc != 0) return Error{std::string(std::strerror(rc)) + " (os error " + std::to_string(rc) + ")"};
  start.release();  // owned by the thread now
  Thread thread;
  thread.handle_ = new pthread_t(tid);
  return thread;
}

void Thread::join() {
  if (handle_ == nullptr) return;
  auto* tid = static_cast<pthread_t*>(handle_);
  pthread_join(*tid, nullptr);
  delete tid;
  handle_ = nullptr;
}

}  // namespace shell
