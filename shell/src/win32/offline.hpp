// The offline page on Windows: when a top-level load of the web application
// fails at the network level, the window shows the shell's own page in its
// place, which counts down and tries again on a growing interval (the same
// rules as on Linux, from the core). The page replaces the failed entry and
// its retry replaces the page, so the window's history keeps one entry. A
// top-level load of another origin that fails its certificate checks gets
// the shell's certificate page the same way (certificate_page.hpp).
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "web_app/offline_page.hpp"
#include "shell/url.hpp"
#include "win32/webview2.hpp"

namespace shell::win32 {

// How the engine's report of a failed navigation counts for the offline page.
LoadFailure load_failure(COREWEBVIEW2_WEB_ERROR_STATUS status);
// What the engine's report says of the certificate (certificate_page.hpp).
unsigned certificate_problems(COREWEBVIEW2_WEB_ERROR_STATUS status);

class OfflinePage {
 public:
  // `assets` is the origin of the shell's own pages.
  OfflinePage(AssetOrigin assets, std::optional<Url> web_app, std::string product_name)
      : assets_(std::move(assets)), web_app_(std::move(web_app)), product_name_(std::move(product_name)) {}

  // A top-level navigation started (NavigationStarting), or was redirected
  // to `uri` (the same navigation).
  void started(std::uint64_t navigation, std::string uri);
  // It was redirected to an address off the web, and stopped there: it
  // fails the address it was for.
  void redirected_off_web(std::uint64_t navigation);
  // It ended; the address of the offline page or the certificate page to
  // show in its place, or nothing when the window keeps what the engine
  // shows.
  std::optional<std::string> completed(std::uint64_t navigation, bool success, COREWEBVIEW2_WEB_ERROR_STATUS status);
  // The script that replaces the document shown now with `address`.
  static std::wstring replace_script(std::string_view address);

 private:
  AssetOrigin assets_;
  std::optional<Url> web_app_;
  std::string product_name_;
  std::uint64_t navigation_ = 0;
  std::string uri_;        // the address navigation_ loads
  bool off_web_ = false;   // navigation_ was redirected off the web
  OfflineRetries retries_;  // offline pages shown since the web application last answered
};

}  // namespace shell::win32
