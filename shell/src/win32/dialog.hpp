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

// The labels of the permission question's two buttons.
inline constexpr std::wstring_view kAllowButton = L"Allow";
inline constexpr std::wstring_view kDenyButton = L"Deny";

// Asks `question` in a dialog owned by `owner` (question icon, the buttons
// Allow and Deny, Deny the default, `detail` below the question) and
// returns the answer once the user has given it: true for Allow, false for
// Deny, none when the dialog was closed without one (Escape).
std::optional<bool> ask_permission_question(HWND owner, const std::wstring& title, const std::wstring& question,
                                            const std::wstring& detail);

}  // namespace shell::win32
