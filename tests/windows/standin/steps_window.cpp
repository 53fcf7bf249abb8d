// Steps on the host's window, as its user or the system acts on it: looking
// at it, pressing its buttons, answering its questions, resizing, rescaling,
// minimising and closing it, launching the client again, ending the session.
#include <algorithm>
#include <vector>

#include "host_windows.hpp"
#include "log.hpp"
#include "steps.hpp"

namespace standin {
namespace {

// Runs what has arrived for this thread's windows.
void pump_messages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Waits for `process` to end, answering this thread's messages meanwhile;
// false when it has not ended by `deadline`.
bool wait_answering(HANDLE process, DWORD deadline) {
  while (static_cast<long>(GetTickCount() - deadline) < 0) {
    if (MsgWaitForMultipleObjects(1, &process, FALSE, 100, QS_ALLINPUT) == WAIT_OBJECT_0) return true;
    pump_messages();
  }
  return false;
}

}  // namespace

void step_log_window(const Step& step) {
  WebView* w = step.view;
  log_event("window", {{"window", window_json(w->parent)},
                       {"bounds", w->controller ? rect_json(w->controller->bounds) : json()},
                       {"history", history_json(w)},
                       {"history_index", w->history_index},
                       {"children", children_json(w->parent)},
                       {"source", utf8(w->source.c_str())}});
  step.next();
}

// As the user's click on a button of the shell's own: only one that is
// shown can be pressed.
void step_press(const Step& step) {
  const std::string text = step.fields.value("text", "");
  HWND button = button_labelled(step.view->parent, wide(text));
  const bool shown = button != nullptr && IsWindowVisible(button);
  log_event("pressed", {{"text", text}, {"found", button != nullptr}, {"shown", shown}});
  if (shown) SendMessageW(button, BM_CLICK, 0, 0);
  step.next();
}

// Waits for the client's question over the window, logs it (`question`: its
// title and the texts and buttons inside) and presses the button labelled
// `button`, as its user would.
void step_answer_question(const Step& step) {
  HWND parent = step.view->parent;
  const std::string label = step.fields.value("button", "");
  wait_until(step, "a question over the window", [parent] { return question_over(parent) != nullptr; },
             step.deadline(), [parent, label] {
               HWND dialog = question_over(parent);
               wchar_t title[256] = {};
               GetWindowTextW(dialog, title, 256);
               HWND button = button_labelled(dialog, wide(label));
               log_event("question", {{"title", utf8(title)}, {"children", children_json(dialog)},
                                      {"button", label}, {"found", button != nullptr}});
               if (button) SendMessageW(button, BM_CLICK, 0, 0);
             });
}

// As a user's drag would: the outer size, physical pixels. WM_SIZE comes
// within the call: what the shell does about it is done (or queued ahead of
// the next step) when it returns.
void step_resize_parent(const Step& step) {
  SetWindowPos(step.view->parent, nullptr, 0, 0, step.fields.value("width", 0), step.fields.value("height", 0),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  step.next();
}

// As the system does when the window moves to a display of another scale:
// WM_DPICHANGED with the new DPI and a suggested rectangle (here the
// window's own, so that only the scale changes).
void step_dpi_changed(const Step& step) {
  HWND parent = step.view->parent;
  const unsigned dpi = step.fields.value("dpi", 96u);
  RECT suggested{};
  GetWindowRect(parent, &suggested);
  SendMessageW(parent, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  log_event("dpi_changed", {{"dpi", dpi}});
  step.next();
}

void step_close_parent(const Step& step) {
  log_event("close_requested", {{"window", window_json(step.view->parent)}});
  PostMessageW(step.view->parent, WM_CLOSE, 0, 0);
  step.next();
}

// Each window that holds an open web view, as its user would close it.
void step_close_every_parent(const Step& step) {
  std::vector<HWND> parents;
  for (WebView* other : step.run.webviews) {
    if (other->closed || !IsWindow(other->parent) || std::ranges::count(parents, other->parent)) continue;
    parents.push_back(other->parent);
    log_event("close_requested", {{"window", window_json(other->parent)}});
    PostMessageW(other->parent, WM_CLOSE, 0, 0);
  }
  step.next();
}

// Minimised within the call, as the log says.
void step_minimize_parent(const Step& step) {
  ShowWindow(step.view->parent, SW_MINIMIZE);
  log_event("minimized", {{"iconic", IsIconic(step.view->parent) != FALSE}});
  step.next();
}

// The same executable, started again while this one runs (inheriting its
// variables, so it would find this runtime too); this thread keeps
// answering its messages meanwhile.
void step_launch_again(const Step& step) {
  HWND parent = step.view->parent;
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(exe) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(exe, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    log_event("second_launch", {{"started", false}, {"error", static_cast<long long>(GetLastError())}});
    return step.next();
  }
  const DWORD deadline = GetTickCount() + static_cast<DWORD>(step.fields.value("timeout_ms", 30000));
  const bool ended = wait_answering(process.hProcess, deadline);
  DWORD status = STILL_ACTIVE;
  if (!ended) TerminateProcess(process.hProcess, 99);
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Restoring is asynchronous: let it arrive.
  pump_messages();
  log_event("second_launch", {{"started", true},
                              {"ended", ended},
                              {"status", static_cast<long long>(status)},
                              {"iconic", IsIconic(parent) != FALSE},
                              {"foreground", GetForegroundWindow() == parent},
                              {"window", window_json(parent)}});
  step.next();
}

// As the system does at log-off: asks, then, when no one objects, tells.
void step_end_session(const Step& step) {
  HWND parent = step.view->parent;
  log_event("end_session", {{"window", window_json(parent)}});
  const LRESULT answer = SendMessageW(parent, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
  log_event("query_end_session_answered", {{"answer", static_cast<long long>(answer)}});
  if (answer != 0) SendMessageW(parent, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  log_event("session_ended", {{"window", window_json(parent)}});
  step.next();
}

}  // namespace standin
