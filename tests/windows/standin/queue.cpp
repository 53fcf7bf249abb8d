/*
 * Runs queued tasks on the UI thread, one for each WM_APP message and in the order posted, and
 * delayed ones from one-shot timers. ensure_queue must come first, as the messages and timers need
 * its window.
 */
#include "queue.hpp"

#include <windows.h>

#include <deque>
#include <map>

namespace standin {
namespace {

HWND g_queue_window = nullptr;
std::deque<std::function<void()>> g_tasks;
std::map<UINT_PTR, std::function<void()>> g_timers;
UINT_PTR g_next_timer = 1;

LRESULT CALLBACK queue_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_APP) {
    if (!g_tasks.empty()) {
      // Taken off the queue before it runs, since a task may post others or pump messages and come
      // back in here.
      auto task = std::move(g_tasks.front());
      g_tasks.pop_front();
      task();
    }
    return 0;
  }
  if (message == WM_TIMER) {
    // Windows timers repeat until killed; this one is to fire once.
    KillTimer(hwnd, wparam);
    auto it = g_timers.find(wparam);
    if (it != g_timers.end()) {
      auto task = std::move(it->second);
      g_timers.erase(it);
      task();
    }
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

void ensure_queue() {
  if (g_queue_window) return;
  WNDCLASSW wc{};
  wc.lpfnWndProc = queue_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"StandinEngineQueue";
  RegisterClassW(&wc);
  g_queue_window = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

void post(std::function<void()> task) {
  // Queued before its message is posted, so the message finds it.
  g_tasks.push_back(std::move(task));
  PostMessageW(g_queue_window, WM_APP, 0, 0);
}

void post_after(unsigned ms, std::function<void()> task) {
  if (ms == 0) return post(std::move(task));
  UINT_PTR id = g_next_timer++;
  g_timers[id] = std::move(task);
  SetTimer(g_queue_window, id, ms, nullptr);
}

}  // namespace standin
