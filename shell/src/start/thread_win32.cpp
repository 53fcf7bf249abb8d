#include <windows.h>

#include <memory>
#include <string>

#include "start/os_thread.hpp"
#include "shell/thread.hpp"
#include "shell/fatal.hpp"
#include "text/utf16.hpp"

namespace shell {
namespace {

struct Start {
  std::string name;
  std::function<void()> body;
};

DWORD WINAPI thread_main(void* arg) {
  std::unique_ptr<Start> start(static_cast<Start*>(arg));
  set_current_thread_name(start->name);
  start->body();
  return 0;
}

std::string system_error_text(DWORD code) {
  char* buffer = nullptr;
  DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string text = n ? std::string(buffer, n) : std::string("unknown error");
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text + " (os error " + std::to_string(code) + ")";
}

}  // namespace

namespace os {
void name_current_thread(std::string_view name) {
  // SetThreadDescription exists from Windows 10 1607 on: look it up.
  using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto set_description = reinterpret_cast<SetThreadDescriptionFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (set_description == nullptr) return;
  std::wstring wide = win32::widen(name);
  set_description(GetCurrentThread(), wide.c_str());
}
}  // namespace os

Result<Thread> Thread::spawn(std::string name, std::size_t stack_size, std::function<void()> body) {
  auto start = std::make_unique<Start>(Start{std::move(name), std::move(body)});
  // Reserve the whole stack; pages are committed as the thread touches them.
  // CreateThread takes the size at full width (_beginthreadex would cut it
  // to 32 bits and might then grant a different stack than asked for).
  HANDLE handle = CreateThread(nullptr, stack_size, thread_main, start.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle == nullptr) return Error{system_error_text(GetLastError())};
  start.release();
  Thread thread;
  thread.handle_ = handle;
  return thread;
}

void Thread::join() {
  if (handle_ == nullptr) return;
  WaitForSingleObject(static_cast<HANDLE>(handle_), INFINITE);
  CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
}

}  // namespace shell
