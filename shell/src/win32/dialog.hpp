// The dialog shown when the WebView2 runtime cannot be found.
#pragma once

#include <windows.h>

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

}  // namespace shell::win32
