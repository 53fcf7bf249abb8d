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

constexpr int kAllowId = 100;
constexpr int kDenyId = 101;

}  // namespace

std::optional<bool> ask_permission_question(HWND owner, const std::wstring& title, const std::wstring& question,
                                            const std::wstring& detail) {
  auto task_dialog = task_dialog_function();
  if (task_dialog == nullptr) {
    const std::wstring text = question + L"\n\n" + detail;
    const int pressed = MessageBoxW(owner, text.c_str(), title.c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    return pressed == IDYES;
  }
  const std::wstring allow(kAllowButton), deny(kDenyButton);
  const TASKDIALOG_BUTTON buttons[] = {{kAllowId, allow.c_str()}, {kDenyId, deny.c_str()}};
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = owner;
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
  config.pszWindowTitle = title.c_str();
  config.pszMainIcon = TD_INFORMATION_ICON;
  config.pszMainInstruction = question.c_str();
  config.pszContent = detail.c_str();
  config.cButtons = 2;
  config.pButtons = buttons;
  config.nDefaultButton = kDenyId;
  int pressed = 0;
  if (FAILED(task_dialog(&config, &pressed, nullptr, nullptr))) return false;
  if (pressed == kAllowId) return true;
  if (pressed == kDenyId) return false;
  return std::nullopt;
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
