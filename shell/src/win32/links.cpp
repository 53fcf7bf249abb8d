#include "win32/links.hpp"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "start/os_thread.hpp"
#include "start/clock.hpp"
#include "web_app/new_windows.hpp"
#include "text/utf16.hpp"
#include "win32/webview.hpp"

namespace shell::win32 {
namespace {

// The launches under way; lives to the process's end.
struct Launches {
  std::mutex mutex;
  std::condition_variable done;
  int running = 0;
};

Launches& launches() {
  static auto* all = new Launches;
  return *all;
}

DWORD WINAPI launch_main(void* arg) {
  const std::unique_ptr<std::wstring> address(static_cast<std::wstring*>(arg));
  os::name_current_thread("open-outside");
  // The shell's launch may use COM (an association's handler); without OLE1
  // DDE, which would need a message loop this thread does not run.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC;  // this thread ends right after: the launch completes first
  info.lpVerb = L"open";
  info.lpFile = address->c_str();
  info.nShow = SW_SHOWNORMAL;
  ShellExecuteExW(&info);
  if (SUCCEEDED(com)) CoUninitialize();
  Launches& all = launches();
  {
    std::lock_guard lock(all.mutex);
    --all.running;
  }
  all.done.notify_all();
  return 0;
}

}  // namespace

void launch_outside(std::string address) {
  auto wide = std::make_unique<std::wstring>(widen(address));
  Launches& all = launches();
  {
    std::lock_guard lock(all.mutex);
    ++all.running;
  }
  HANDLE thread = CreateThread(nullptr, 0, launch_main, wide.get(), 0, nullptr);
  if (thread == nullptr) {
    std::lock_guard lock(all.mutex);
    --all.running;
    return;  // no thread to launch it on: the address stays in the page
  }
  wide.release();
  CloseHandle(thread);
}

void wait_for_launches(std::chrono::milliseconds longest) {
  Launches& all = launches();
  std::unique_lock lock(all.mutex);
  all.done.wait_for(lock, longest, [&] { return all.running == 0; });
}

bool WebView::let_out(bool user_initiated) {
  const view::OpenAnswer answer =
      rules_->may_open(monotonic_now(), user_initiated ? Initiator::user : Initiator::script);
  say(answer);
  return answer.go;
}

void WebView::ask_to_open(std::string address, bool user_initiated) {
  if (let_out(user_initiated)) launch_outside(std::move(address));
}

void WebView::say(const view::OpenAnswer& answer) {
  if (!answer.notice.empty() && notice_) notice_->show(NoticeKind::opens_dropped, answer.notice);
}

bool WebView::keeps_page_from(std::string_view target, bool user_initiated) {
  const WindowNavigation navigation =
      window_navigation(target, user_initiated ? Initiator::user : Initiator::script, assets_.scheme);
  if (navigation.verdict == WindowNavigation::Verdict::load) return false;
  if (std::optional<std::string> address = browser_address(target, Initiator::user)) {
    ask_to_open(std::move(*address), user_initiated);
  }
  return true;
}

}  // namespace shell::win32
