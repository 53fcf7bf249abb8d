#include "win32/dialog.hpp"

#include <commctrl.h>
#include <shellapi.h>

#include <string>

namespace shell::win32 {
namespace {

constexpr wchar_t kContent[] =
    L"Could not find the WebView2 Runtime.\n\n"
    L"Please make sure it is installed, or download it from "
    L"<a href=\"https://developer.microsoft.com/microsoft-edge/webview2/consumer/\">"
    L"Microsoft's WebView2 download page</a>.\n\n"
    L"You may have it installed on another user account, but it is not available for this one.";

constexpr wchar_t kPreviousProc[] = L"shell.dialog.proc";

// Escape (and the close command) arrive as IDCANCEL. Windows closes a task
// dialog on it when cancellation is allowed; some implementations only do
// so when the dialog has a Cancel button. Ending the dialog here makes
// Escape work everywhere with the one OK button.
LRESULT CALLBACK cancellable_dialog_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto previous = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kPreviousProc));
  if (message == WM_COMMAND && LOWORD(wparam) == IDCANCEL) {
    EndDialog(hwnd, IDCANCEL);
    return 0;
  }
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    RemovePropW(hwnd, kPreviousProc);
  }
  return CallWindowProcW(previous, hwnd, message, wparam, lparam);
}

HRESULT CALLBACK on_dialog_event(HWND hwnd, UINT notification, WPARAM /*wparam*/, LPARAM lparam, LONG_PTR /*data*/) {
  if (notification == TDN_CREATED) {
    SetPropW(hwnd, kPreviousProc, reinterpret_cast<HANDLE>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)));
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(cancellable_dialog_proc));
  }
  if (notification == TDN_HYPERLINK_CLICKED) {
    // Only the one link the text carries is opened.
    const auto* href = reinterpret_cast<const wchar_t*>(lparam);
    if (href != nullptr && std::wstring_view(href) == kRuntimeDownloadUrl) {
      ShellExecuteW(hwnd, L"open", href, nullptr, nullptr, SW_SHOWNORMAL);
    }
  }
  return S_OK;
}

// Without the version 6 common controls (no manifest), a plain message box
// says the same, with the address written out.
void show_message_box(HWND owner) {
  std::wstring text =
      L"Could not find the WebView2 Runtime.\n\n"
      L"Please make sure it is installed, or download it from Microsoft's WebView2 download page: ";
  text += kRuntimeDownloadUrl;
  text += L"\n\nYou may have it installed on another user account, but it is not available for this one.";
  MessageBoxW(owner, text.c_str(), L"Error", MB_OK | MB_ICONERROR);
}

using TaskDialogIndirectFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// TaskDialogIndirect exists only in the version 6 common controls, which
// the executable's manifest selects; it is looked up so that a missing
// manifest degrades to a message box instead of a failed start.
TaskDialogIndirectFn task_dialog_function() {
  HMODULE comctl = LoadLibraryW(L"comctl32.dll");
  return comctl ? reinterpret_cast<TaskDialogIndirectFn>(
                      reinterpret_cast<void*>(GetProcAddress(comctl, "TaskDialogIndirect")))
                : nullptr;
}

}  // namespace

std::optional<bool> permission_answer(HRESULT shown, int pressed) {
  if (FAILED(shown)) return std::nullopt;
  if (pressed == kAllowButtonId || pressed == IDYES) return true;
  if (pressed == kDenyButtonId || pressed == IDNO) return false;
  return std::nullopt;
}

std::optional<bool> ask_permission_question(HWND owner, const PermissionQuestion& words) {
  auto task_dialog = task_dialog_function();
  if (task_dialog == nullptr) {
    const std::wstring text = words.question + L"\n\n" + words.detail;
    const int pressed =
        MessageBoxW(owner, text.c_str(), words.title.c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    return permission_answer(S_OK, pressed);  // 0 when the box could not be shown
  }
  const TASKDIALOG_BUTTON buttons[] = {{kAllowButtonId, words.allow.c_str()}, {kDenyButtonId, words.deny.c_str()}};
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = owner;
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
  config.pszWindowTitle = words.title.c_str();
  config.pszMainIcon = TD_INFORMATION_ICON;
  config.pszMainInstruction = words.question.c_str();
  config.pszContent = words.detail.c_str();
  config.cButtons = 2;
  config.pButtons = buttons;
  config.nDefaultButton = kDenyButtonId;
  int pressed = 0;
  const HRESULT shown = task_dialog(&config, &pressed, nullptr, nullptr);
  return permission_answer(shown, pressed);
}

MissingRuntimeText missing_runtime_text() { return {L"Error", kContent}; }

void show_missing_runtime_dialog(HWND owner) {
  auto task_dialog = task_dialog_function();
  if (task_dialog == nullptr) {
    show_message_box(owner);
    return;
  }
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = owner;
  config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION | TDF_SIZE_TO_CONTENT;
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = L"Error";
  config.pszMainIcon = TD_ERROR_ICON;
  config.pszContent = kContent;
  config.pfCallback = on_dialog_event;
  int button = 0;
  if (FAILED(task_dialog(&config, &button, nullptr, nullptr))) show_message_box(owner);
}

}  // namespace shell::win32
