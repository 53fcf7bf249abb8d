#include "win32/webview.hpp"

#include <string>

#include "shell/app_identity.hpp"
#include "shell/pages.hpp"
#include "shell/window_rules.hpp"
#include "win32/environment.hpp"
#include "win32/text.hpp"

namespace shell::win32 {

Result<std::unique_ptr<WebView>> attach_webview(App& app, const WindowSpec& spec, HWND hwnd,
                                               ICoreWebView2Environment* environment, BridgeEndpoint* endpoint) {
  Result<AssetOrigin> assets = asset_origin(AssetServing::http_host, app.config().identifier);
  if (!assets) return Error{assets.error().message};
  ComPtr<ICoreWebView2Controller> controller;
  HRESULT hr = create_and_wait<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      [&](ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
        return environment->CreateCoreWebView2Controller(hwnd, handler);
      },
      controller);
  if (FAILED(hr)) return Error{"the web view could not be created (" + hresult_text(hr) + ")"};

  std::unique_ptr<WebView> view(new WebView());
  view->app_ = &app;
  view->assets_ = std::move(*assets);
  view->endpoint_ = endpoint;
  view->window_label_ = spec.label;
  view->environment_ = ComPtr<ICoreWebView2Environment>::retain(environment);
  view->controller_ = std::move(controller);
  hr = view->controller_->get_CoreWebView2(view->webview_.put());
  if (FAILED(hr) || !view->webview_) return Error{"the web view has no core object (" + hresult_text(hr) + ")"};
  const AppConfig& config = app.config();
  view->web_app_ = web_app_address(config);
  view->offline_.emplace(view->assets_, view->web_app_, app_name(config));

  view->apply_settings(spec);
  view->serve_assets();
  view->connect_bridge();
  view->report_process_failures();
  view->open_new_windows_outside();
  view->answer_permissions();
  view->watch_navigations();

  RECT client{};
  GetClientRect(hwnd, &client);
  view->controller_->put_Bounds(client);
  view->controller_->put_IsVisible(TRUE);
  const std::wstring address = widen(page_address(view->asset_origin(), spec.url));
  hr = view->webview_->Navigate(address.c_str());
  if (FAILED(hr)) return Error{"the web view could not load " + narrow(address) + " (" + hresult_text(hr) + ")"};
  return view;
}

void WebView::apply_settings(const WindowSpec& spec) {
  ComPtr<ICoreWebView2Settings> settings;
  if (SUCCEEDED(webview_->get_Settings(settings.put())) && settings) {
    settings->put_IsScriptEnabled(spec.javascript_disabled ? FALSE : TRUE);
    settings->put_IsWebMessageEnabled(TRUE);
    settings->put_AreHostObjectsAllowed(FALSE);
    settings->put_IsZoomControlEnabled(spec.zoom_hotkeys_enabled ? TRUE : FALSE);
    settings->put_AreDevToolsEnabled(devtools_enabled(spec) ? TRUE : FALSE);
  }
}

WebView::~WebView() { close(); }

void WebView::resize(RECT client) {
  if (controller_) controller_->put_Bounds(client);
}

void WebView::notify_moved() {
  if (controller_) controller_->NotifyParentWindowPositionChanged();
}

void WebView::focus() {
  if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

void WebView::close() {
  if (controller_) controller_->Close();
  webview_.reset();
  controller_.reset();
}

void WebView::reload() {
  if (webview_) webview_->Reload();
}

void WebView::show_shell_page(std::string_view path) {
  if (!webview_) return;
  const std::wstring address = widen(asset_origin().serialize()) + widen(path);
  webview_->Navigate(address.c_str());
}

}  // namespace shell::win32
