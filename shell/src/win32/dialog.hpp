// The dialog shown when the WebView2 runtime cannot be found.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace shell::win32 {

inline constexpr std::wstring_view kRuntimeDownloadUrl = L"https://developer.microsoft.com/microsoft-edge/webview2/consumer/";

struct MissingRuntimeText {
  std::wstring_view title;
  std::wstring_view content;  // three paragraphs; the middle one holds the link markup
};

// The dialog's texts: title "Error" and three paragraphs.
MissingRuntimeText missing_runtime_text();

// Shows the task dialog (error icon, one OK button, Escape closes it, the
// link opens in the default browser) and returns once the user has closed it.
void show_missing_runtime_dialog(HWND owner);

// The identifiers of the permission question's two buttons.
inline constexpr int kAllowButtonId = 100;
inline constexpr int kDenyButtonId = 101;

// What the question's end says, from the dialog call's result and the
// button it reports (the task dialog's identifiers, or IDYES and IDNO of
// the message box that stands in for it): true for Allow, false for Deny,
// none when the dialog gave no answer: closed without one (Escape), or it
// could not be shown at all.
std::optional<bool> permission_answer(HRESULT shown, int pressed);

// The permission question's words, all of them the core's.
struct PermissionQuestion {
  std::wstring title, question, detail;  // `detail` is shown below the question
  std::wstring allow, deny;              // the buttons' labels
};

// Asks the question in a dialog owned by `owner` (the information icon, as
// a task dialog has no question icon; the two buttons, Deny the default)
// and returns the answer once the user has given it, as permission_answer
// says.
std::optional<bool> ask_permission_question(HWND owner, const PermissionQuestion& words);

}  // namespace shell::win32
