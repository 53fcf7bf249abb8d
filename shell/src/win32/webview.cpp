/*
 * Builds a web view inside a native window, lays it out and takes it down again. Creation makes
 * the controller, fills in the state the handlers depend on, then runs the setup steps in order,
 * stopping at the first that fails. The first page is loaded only after setup, so handlers and
 * bridge scripts are in place before any document runs. Closing undoes this in reverse: handlers
 * go first, then the controller, and the emptied pointers turn later calls into no-ops.
 */
#include "win32/webview.hpp"

#include <string>

#include "start/app_identity.hpp"
#include "serving/origin_rules.hpp"
#include "web_app/window_rules.hpp"
#include "win32/environment.hpp"
#include "text/utf16.hpp"

namespace shell::win32 {

Result<std::unique_ptr<WebView>> attach_webview(App& app, const WindowSpec& spec, HWND hwnd,
                                               ICoreWebView2Environment* environment, BridgeEndpoint* endpoint,
                                               ICoreWebView2NewWindowRequestedEventArgs* supply_to) {
  Result<AssetOrigin> assets = asset_origin(AssetServing::http_host, app.config().identifier);
  if (!assets) return Error{assets.error().message};
  ComPtr<ICoreWebView2Controller> controller;
  HRESULT hr = create_and_wait<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      [&](ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
        return environment->CreateCoreWebView2Controller(hwnd, handler);
      },
      controller);
  if (FAILED(hr)) return Error{"the web view could not be created (" + hresult_text(hr) + ")"};

  // From here on an early return destroys the view, whose destructor closes the controller and
  // removes whatever handlers were registered.
  std::unique_ptr<WebView> view(new WebView());
  view->app_ = &app;
  view->assets_ = std::move(*assets);
  view->endpoint_ = endpoint;
  view->window_label_ = spec.label;
  // Held for the view's whole life: process failures are reported with this pointer, and
  // Shell::engine_failed compares it with the current environment to ignore reports from a
  // replaced one. Holding it also keeps its address from being reused by the replacement.
  view->environment_ = ComPtr<ICoreWebView2Environment>::retain(environment);
  view->controller_ = std::move(controller);
  hr = view->controller_->get_CoreWebView2(view->webview_.put());
  if (FAILED(hr) || !view->webview_) return Error{"the web view has no core object (" + hresult_text(hr) + ")"};
  const AppConfig& config = app.config();
  view->web_app_ = web_app_address(config);
  // Must be set before set_up registers the failure handler, because recover() uses the rules
  // without checking for them.
  view->rules_.emplace(view->assets_, view->web_app_, app_name(config));
  view->parent_ = hwnd;
  // Captures the raw pointer, which stays valid when the unique_ptr is moved to the caller, since
  // the object itself does not move.
  const auto lay_out = [raw = view.get()] {
    RECT client{};
    GetClientRect(raw->parent_, &client);
    raw->resize(client);
  };
  // Without a web application address there is nothing to go back to, so no bar is made and
  // resize() skips it.
  if (view->web_app_) {
    view->origin_bar_ = std::make_unique<OriginBarView>(hwnd, origin_bar_button_text(app_name(config)),
                                                        [raw = view.get()] { raw->back_to_web_app(); }, lay_out);
  }
  view->notice_ = std::make_unique<NoticeColumn>(hwnd, lay_out);

  if (Result<void> ready = view->set_up(spec, hwnd, supply_to); !ready.ok()) return ready.error();
  if (supply_to) return view;  // the engine navigates it
  const std::wstring address = widen(page_address(view->asset_origin(), spec.url));
  hr = view->webview_->Navigate(address.c_str());
  if (FAILED(hr)) return Error{"the web view could not load " + narrow(address) + " (" + hresult_text(hr) + ")"};
  return view;
}

// Turns a COM result into a Result, adding the code's text to the message; success yields an empty
// Result.
Result<void> setup_step(HRESULT hr, std::string_view what) {
  if (SUCCEEDED(hr)) return {};
  return Error{std::string(what) + " (" + hresult_text(hr) + ")"};
}

Result<void> WebView::set_up(const WindowSpec& spec, HWND hwnd, ICoreWebView2NewWindowRequestedEventArgs* supply_to) {
  if (Result<void> done = apply_settings(spec); !done.ok()) return done;
  // A web view handed to a request serves the shell's pages once it is the
  // request's: the engine's resource filters hold for the content it has then.
  if (!supply_to) {
    if (Result<void> done = serve_assets(); !done.ok()) return done;
  }
  // Each step registers its handlers or scripts on the bare web view; the first failure ends setup
  // and is returned.
  for (auto step : {&WebView::connect_bridge, &WebView::report_process_failures, &WebView::answer_new_windows,
                    &WebView::answer_permissions, &WebView::watch_navigations, &WebView::follow_origin,
                    &WebView::take_over_downloads}) {
    if (Result<void> done = (this->*step)(); !done.ok()) return done;
  }
  if (supply_to) {
    // Each step runs only if the one before succeeded, and the request is handed its web view
    // before the asset filters are added.
    Result<void> done = act_as_page_window();
    if (done.ok()) done = supply(supply_to);
    if (done.ok()) done = serve_assets();
    if (!done.ok()) return done;
  }
  RECT client{};
  GetClientRect(hwnd, &client);
  // Set directly rather than through resize(), which ignores the result, so that a failure here is
  // reported.
  if (auto done = setup_step(controller_->put_Bounds(client), "the web view could not be sized"); !done.ok()) {
    return done;
  }
  return setup_step(controller_->put_IsVisible(TRUE), "the web view could not be shown");
}

Result<void> WebView::apply_settings(const WindowSpec& spec) {
  ComPtr<ICoreWebView2Settings> settings;
  HRESULT hr = webview_->get_Settings(settings.put());
  // A successful call that gave no object becomes an error; otherwise setup_step would report
  // success and the settings would stay unapplied.
  if (SUCCEEDED(hr) && !settings) hr = E_POINTER;
  if (FAILED(hr)) return setup_step(hr, "the web view's settings could not be read");
  // Every setting is checked: a window never opens with developer tools at
  // the engine's default, which is on.
  for (HRESULT put : {settings->put_IsScriptEnabled(spec.javascript_disabled ? FALSE : TRUE),
                      settings->put_IsWebMessageEnabled(TRUE), settings->put_AreHostObjectsAllowed(FALSE),
                      settings->put_IsZoomControlEnabled(spec.zoom_hotkeys_enabled ? TRUE : FALSE),
                      settings->put_AreDevToolsEnabled(devtools_enabled(spec) ? TRUE : FALSE)}) {
    // All five calls have already run when the loop starts, so this returns the first failure in
    // list order, even if later settings were applied.
    if (FAILED(put)) return setup_step(put, "the web view's settings could not be applied");
  }
  return {};
}

// close() may have run before, as in Shell::recreate_engine; the registrations are then empty and
// the pointers null.
WebView::~WebView() { close(); }

// Each layout takes its share and returns what is left. If a client 600 high comes back from the
// bar as 560 and from the notice as 530, the web view gets 530.
void WebView::resize(RECT client) {
  if (origin_bar_) client = origin_bar_->layout(client);
  if (notice_) client = notice_->layout(client);
  if (controller_) controller_->put_Bounds(client);
}

// The engine does not notice moves of the parent window by itself, and it needs them to place its
// own popups and dialogs.
void WebView::notify_moved() {
  if (controller_) controller_->NotifyParentWindowPositionChanged();
}

// Both strips learn the new scale first, because the layout that follows depends on their sizes.
void WebView::dpi_changed(unsigned dpi) {
  if (origin_bar_) origin_bar_->dpi_changed(dpi);
  if (notice_) notice_->dpi_changed(dpi);
  RECT client{};
  GetClientRect(parent_, &client);
  resize(client);
}

void WebView::focus() {
  if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

// Every handler goes before the controller: none is called for a web view
// that has gone, and an event already on its way finds the lifeline ended.
void WebView::close() {
  lifeline_.end();
  // Run while webview_ is still held, then cleared so that a second close() removes nothing twice.
  for (const auto& remove : registrations_) remove();
  registrations_.clear();
  drop_questions();
  if (downloads_) downloads_->closed();
  if (controller_) controller_->Close();
  // With this null, post(), reload() and recover() return without doing anything.
  webview_.reset();
  controller_.reset();
}

void WebView::reload() {
  if (webview_) webview_->Reload();
}

}  // namespace shell::win32
