#include "win32/links.hpp"

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <optional>
#include <string>

#include "shell/new_windows.hpp"
#include "win32/text.hpp"
#include "win32/webview.hpp"

namespace shell::win32 {

bool open_outside(std::string_view requested, bool user_initiated) {
  // Only the parsed, serialised form of an allowed scheme goes out: never a
  // path or a command that the shell would run.
  std::optional<std::string> address =
      browser_address(requested, user_initiated ? Initiator::user : Initiator::script);
  if (!address) return false;
  const std::wstring wide = widen(*address);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC;
  info.lpVerb = L"open";
  info.lpFile = wide.c_str();
  info.nShow = SW_SHOWNORMAL;
  return ShellExecuteExW(&info) != FALSE;
}

// No page opens a second window of the engine's own: the request is marked
// handled, and web and mail addresses go to the user's browser.
void WebView::open_new_windows_outside() {
  listen(webview_.get(), &ICoreWebView2::add_NewWindowRequested, [](ICoreWebView2NewWindowRequestedEventArgs* args) {
    args->put_Handled(TRUE);
    CoString uri;
    BOOL user = FALSE;
    if (SUCCEEDED(args->get_Uri(uri.put())) && SUCCEEDED(args->get_IsUserInitiated(&user))) {
      open_outside(narrow(uri.view()), user != FALSE);
    }
  });
}

}  // namespace shell::win32
