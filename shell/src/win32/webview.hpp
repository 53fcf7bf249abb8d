// The web view's side of the Win32 backend: the engine's environment (once
// per process) and, per window, the controller with its asset serving and
// bridge.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "shell/app.hpp"
#include "shell/assets.hpp"
#include "shell/bridge.hpp"
#include "shell/origin_rules.hpp"
#include "shell/recovery.hpp"
#include "shell/result.hpp"
#include "win32/com.hpp"
#include "win32/offline.hpp"
#include "win32/runtime.hpp"
#include "win32/webview2.hpp"

namespace shell::win32 {

// The app's assets reach the web view over http, under a host of the
// application's own (asset_host_name).
inline AssetOrigin asset_origin_at(std::string_view host) { return {"http", host}; }

// The response header block for CreateWebResourceResponse, one
// "Name: value" line per header.
std::wstring response_headers(const AssetResponse& response);

// Why the environment could not be made.
struct EnvironmentError {
  HRESULT code = S_OK;
  bool runtime_missing = false;
  std::string description;
};

// Loads the runtime found by discovery and creates its environment, pumping
// messages until the engine answers.
std::variant<ComPtr<ICoreWebView2Environment>, EnvironmentError> create_environment(
    const RuntimeOverrides& overrides, std::wstring_view data_folder_name, std::wstring_view window_arguments);

class WebView;

// What a web view needs of the shell: its bridge, and someone to decide
// what happens when the engine fails.
class BridgeEndpoint {
 public:
  virtual ~BridgeEndpoint() = default;
  // One request from a document; returns the reply for that document.
  virtual std::string request(const bridge::Sender& sender, std::string_view text) = 0;
  // The web view `label` now shows another document.
  virtual void document_replaced(std::string_view label) = 0;
  // A process of the engine behind the web view `label` failed.
  virtual void engine_failed(std::string_view label, EngineFailure failure) = 0;
};

// How the engine's report of a failed process counts for recovery.
EngineFailure engine_failure(COREWEBVIEW2_PROCESS_FAILED_KIND kind);

// Puts a web view into `hwnd` and loads the window's first page, pumping
// messages until the controller exists.
Result<std::unique_ptr<WebView>> attach_webview(App& app, const WindowSpec& spec, HWND hwnd,
                                               ICoreWebView2Environment* environment, BridgeEndpoint* endpoint);

class WebView {
 public:
  ~WebView();
  void resize(RECT client);
  void notify_moved();
  void focus();
  void close();
  // Posts a text to the document the web view shows now.
  void post(std::string_view text);
  // Loads the page shown now again.
  void reload();
  // Shows one of the shell's own pages (a path under kShellPagePrefix).
  void show_shell_page(std::string_view path);

 private:
  friend Result<std::unique_ptr<WebView>> attach_webview(App&, const WindowSpec&, HWND, ICoreWebView2Environment*,
                                                        BridgeEndpoint*);
  WebView() = default;
  void serve(ICoreWebView2WebResourceRequestedEventArgs* args);
  void install_bridge();
  void on_message(ICoreWebView2WebMessageReceivedEventArgs* args);
  void on_process_failed(ICoreWebView2ProcessFailedEventArgs* args);
  void on_navigation_completed(ICoreWebView2NavigationCompletedEventArgs* args);
  [[nodiscard]] AssetOrigin asset_origin() const { return asset_origin_at(asset_host_); }

  App* app_ = nullptr;
  std::string asset_host_;
  BridgeEndpoint* endpoint_ = nullptr;
  std::string window_label_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> webview_;
  std::optional<Url> web_app_;  // the web application's address, when there is one
  std::optional<OfflinePage> offline_;
};

}  // namespace shell::win32
