#include "win32/webview.hpp"

#include <shlwapi.h>

#include <cstdio>
#include <optional>
#include <string>

#include "bridge/scripts.hpp"
#include "shell/window_rules.hpp"
#include "shell/pages.hpp"
#include "win32/host_queries.hpp"
#include "win32/links.hpp"
#include "win32/permissions.hpp"
#include "win32/transport.hpp"
#include "win32/text.hpp"

namespace shell::win32 {
namespace {

constexpr wchar_t kEntryPoint[] = L"CreateWebViewEnvironmentWithOptionsInternal";
constexpr wchar_t kMinimumVersionText[] = L"86.0.616.0";

std::string hresult_text(HRESULT hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08lX", static_cast<unsigned long>(hr));
  return buf;
}

// Runs the message loop until `done` is set by a callback; false if the
// loop was asked to end meanwhile (the quit message is put back).
bool pump_until(const bool& done) {
  MSG msg;
  while (!done) {
    BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    if (r == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    if (r == -1) return false;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

// Starts an asynchronous creation whose completion handler receives one
// interface pointer, and runs the message loop until it completes. The
// result is the creation's status (E_ABORT if the loop was asked to end,
// E_POINTER if it succeeded without an object).
template <typename CompletedHandler, typename Created, typename Start>
HRESULT create_and_wait(Start start, ComPtr<Created>& out) {
  struct State {
    bool done = false;
    HRESULT result = E_FAIL;
    ComPtr<Created> created;
  };
  auto state = std::make_shared<State>();
  auto handler = Handler<CompletedHandler, HRESULT, Created*>::make([state](HRESULT hr, Created* created) {
    state->result = hr;
    state->created = ComPtr<Created>::retain(created);
    state->done = true;
    return S_OK;
  });
  HRESULT hr = start(handler.get());
  if (SUCCEEDED(hr) && !pump_until(state->done)) hr = E_ABORT;
  if (SUCCEEDED(hr)) hr = state->result;
  if (SUCCEEDED(hr) && !state->created) hr = E_POINTER;
  if (SUCCEEDED(hr)) out = std::move(state->created);
  return hr;
}



// The options the engine asks of its host: extra arguments, and the oldest
// runtime this backend's interfaces need.
class EnvironmentOptions final : public ComObject<ICoreWebView2EnvironmentOptions> {
 public:
  explicit EnvironmentOptions(std::wstring arguments) : arguments_(std::move(arguments)) {}

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return co_string(arguments_, true, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    arguments_ = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return co_string(language_, true, value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
    language_ = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return co_string(target_version_, false, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    target_version_ = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (allow == nullptr) return E_POINTER;
    *allow = sso_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
    sso_ = allow;
    return S_OK;
  }

 private:
  std::wstring arguments_;
  std::wstring language_;
  std::wstring target_version_ = kMinimumVersionText;
  BOOL sso_ = FALSE;
};

const char* reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    default: return "";
  }
}

}  // namespace

std::wstring response_headers(const AssetResponse& response) {
  std::wstring block;
  auto line = [&block](std::string_view name, std::string_view value) {
    if (!block.empty()) block += L"\r\n";
    block += widen(name);
    block += L": ";
    block += widen(value);
  };
  if (!response.content_type.empty()) line("Content-Type", response.content_type);
  for (const auto& [name, value] : response.headers) line(name, value);
  return block;
}

std::variant<ComPtr<ICoreWebView2Environment>, EnvironmentError> create_environment(
    const RuntimeOverrides& overrides, std::wstring_view data_folder_name, std::wstring_view window_arguments) {
  constexpr HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  std::optional<RuntimeLocation> location = find_runtime(overrides, exe_folder(), read_registry, file_exists);
  if (!location) {
    std::string where = overrides.browser_executable_folder.empty()
                            ? std::string("no installed WebView2 Runtime of version 86.0.616.0 or later")
                            : "no WebView2 Runtime in " +
                                  std::string(overrides.browser_executable_folder_by_policy
                                                  ? "the folder of the BrowserExecutableFolder policy"
                                                  : "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER") +
                                  " \"" + narrow(overrides.browser_executable_folder) + "\"";
    return EnvironmentError{kNotFound, true,
                            "could not find the WebView2 Runtime: " + where + " (" + hresult_text(kNotFound) + ")"};
  }

  // Loaded for good: the engine's objects live in it until the process ends.
  HMODULE dll = LoadLibraryExW(location->client_dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (dll == nullptr) {
    HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
    return EnvironmentError{hr, false,
                            "could not load " + narrow(location->client_dll) + " (" + hresult_text(hr) + ")"};
  }
  auto entry = reinterpret_cast<CreateWebViewEnvironmentWithOptionsInternalFn>(
      reinterpret_cast<void*>(GetProcAddress(dll, narrow(kEntryPoint).c_str())));
  if (entry == nullptr) {
    HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
    return EnvironmentError{hr, false, "the WebView2 Runtime lacks its entry point (" + hresult_text(hr) + ")"};
  }

  auto options = ComPtr<ICoreWebView2EnvironmentOptions>::adopt(
      new EnvironmentOptions(browser_arguments(window_arguments, overrides)));
  const std::wstring data_folder = user_data_folder(overrides, local_app_data(), data_folder_name);

  ComPtr<ICoreWebView2Environment> environment;
  HRESULT hr = create_and_wait<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [&](ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
        return entry(true, static_cast<int>(location->kind), data_folder.c_str(), options.get(), handler);
      },
      environment);
  if (FAILED(hr)) {
    return EnvironmentError{hr, hr == kNotFound,
                            "the WebView2 environment could not be created (" + hresult_text(hr) + ")"};
  }
  return environment;
}

Result<std::unique_ptr<WebView>> attach_webview(App& app, const WindowSpec& spec, HWND hwnd,
                                               ICoreWebView2Environment* environment, BridgeEndpoint* endpoint) {
  Result<std::string> asset_host = asset_host_name(app.config().identifier);
  if (!asset_host) return Error{asset_host.error().message};
  ComPtr<ICoreWebView2Controller> controller;
  HRESULT hr = create_and_wait<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      [&](ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
        return environment->CreateCoreWebView2Controller(hwnd, handler);
      },
      controller);
  if (FAILED(hr)) return Error{"the web view could not be created (" + hresult_text(hr) + ")"};

  std::unique_ptr<WebView> view(new WebView());
  view->app_ = &app;
  view->asset_host_ = std::move(*asset_host);
  view->endpoint_ = endpoint;
  view->window_label_ = spec.label;
  view->environment_ = ComPtr<ICoreWebView2Environment>::retain(environment);
  view->controller_ = std::move(controller);
  hr = view->controller_->get_CoreWebView2(view->webview_.put());
  if (FAILED(hr) || !view->webview_) return Error{"the web view has no core object (" + hresult_text(hr) + ")"};
  ICoreWebView2* webview = view->webview_.get();

  ComPtr<ICoreWebView2Settings> settings;
  if (SUCCEEDED(webview->get_Settings(settings.put())) && settings) {
    settings->put_IsScriptEnabled(spec.javascript_disabled ? FALSE : TRUE);
    settings->put_IsWebMessageEnabled(TRUE);
    settings->put_AreHostObjectsAllowed(FALSE);
    settings->put_IsZoomControlEnabled(spec.zoom_hotkeys_enabled ? TRUE : FALSE);
    settings->put_AreDevToolsEnabled(devtools_enabled(spec) ? TRUE : FALSE);
  }

  EventRegistrationToken token{};
  WebView* self = view.get();
  const std::wstring filter = widen(view->asset_origin().serialize()) + L"/*";
  webview->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  webview->add_WebResourceRequested(
      Handler<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
              ICoreWebView2WebResourceRequestedEventArgs*>::make([self](ICoreWebView2*,
                                                                        ICoreWebView2WebResourceRequestedEventArgs* args) {
        self->serve(args);
        return S_OK;
      }).get(),
      &token);
  webview->add_WebMessageReceived(
      Handler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
              ICoreWebView2WebMessageReceivedEventArgs*>::make([self](ICoreWebView2*,
                                                                      ICoreWebView2WebMessageReceivedEventArgs* args) {
        self->on_message(args);
        return S_OK;
      }).get(),
      &token);
  webview->add_ProcessFailed(
      Handler<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>::make(
          [self](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
            self->on_process_failed(args);
            return S_OK;
          }).get(),
      &token);
  // No page opens a second window of the engine's own: the request is
  // marked handled, and web and mail addresses go to the user's browser.
  webview->add_NewWindowRequested(
      Handler<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
              ICoreWebView2NewWindowRequestedEventArgs*>::make([](ICoreWebView2*,
                                                                   ICoreWebView2NewWindowRequestedEventArgs* args) {
        args->put_Handled(TRUE);
        CoString uri;
        BOOL user = FALSE;
        if (SUCCEEDED(args->get_Uri(uri.put())) && SUCCEEDED(args->get_IsUserInitiated(&user))) {
          open_outside(narrow(uri.view()), user != FALSE);
        }
        return S_OK;
      }).get(),
      &token);
  const AppConfig& config = app.config();
  view->web_app_ = config.build.dev_url;
  view->offline_.emplace(view->asset_host_, view->web_app_, config.product_name.value_or(config.identifier));
  // The runtime's prompt stays for what the web application may be asked;
  // the rest is denied without a question.
  webview->add_PermissionRequested(
      Handler<ICoreWebView2PermissionRequestedEventHandler, ICoreWebView2*,
              ICoreWebView2PermissionRequestedEventArgs*>::make([self](ICoreWebView2*,
                                                                      ICoreWebView2PermissionRequestedEventArgs* args) {
        CoString uri;
        COREWEBVIEW2_PERMISSION_KIND kind = COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION;
        if (FAILED(args->get_Uri(uri.put())) || FAILED(args->get_PermissionKind(&kind))) {
          args->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
          return S_OK;
        }
        const auto state = permission_state(kind, narrow(uri.view()), self->web_app_ ? &*self->web_app_ : nullptr);
        if (state != COREWEBVIEW2_PERMISSION_STATE_DEFAULT) args->put_State(state);
        return S_OK;
      }).get(),
      &token);
  webview->add_NavigationStarting(
      Handler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
              ICoreWebView2NavigationStartingEventArgs*>::make([self](ICoreWebView2*,
                                                                     ICoreWebView2NavigationStartingEventArgs* args) {
        CoString uri;
        UINT64 id = 0;
        if (SUCCEEDED(args->get_Uri(uri.put())) && SUCCEEDED(args->get_NavigationId(&id))) {
          self->offline_->started(id, narrow(uri.view()));
        }
        return S_OK;
      }).get(),
      &token);
  webview->add_NavigationCompleted(
      Handler<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*,
              ICoreWebView2NavigationCompletedEventArgs*>::make([self](ICoreWebView2*,
                                                                      ICoreWebView2NavigationCompletedEventArgs* args) {
        self->on_navigation_completed(args);
        return S_OK;
      }).get(),
      &token);
  webview->add_ContentLoading(
      Handler<ICoreWebView2ContentLoadingEventHandler, ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*>::make(
          [self](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) {
            if (self->endpoint_) self->endpoint_->document_replaced(self->window_label_);
            return S_OK;
          }).get(),
      &token);
  view->install_bridge();

  RECT client{};
  GetClientRect(hwnd, &client);
  view->controller_->put_Bounds(client);
  view->controller_->put_IsVisible(TRUE);
  const std::wstring address = widen(page_address(view->asset_origin(), spec.url));
  hr = webview->Navigate(address.c_str());
  if (FAILED(hr)) return Error{"the web view could not load " + narrow(address) + " (" + hresult_text(hr) + ")"};
  return view;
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

EngineFailure engine_failure(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED: return EngineFailure::browser_process;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE: return EngineFailure::render_process;
    default: return EngineFailure::other;  // a frame's renderer, GPU, utility: the engine restarts those
  }
}

void WebView::on_process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
  if (endpoint_ == nullptr || FAILED(args->get_ProcessFailedKind(&kind))) return;
  endpoint_->engine_failed(window_label_, engine_failure(kind));
}

void WebView::on_navigation_completed(ICoreWebView2NavigationCompletedEventArgs* args) {
  BOOL success = FALSE;
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  UINT64 id = 0;
  if (FAILED(args->get_IsSuccess(&success)) || FAILED(args->get_NavigationId(&id))) return;
  if (!success && FAILED(args->get_WebErrorStatus(&status))) return;
  std::optional<std::string> page = offline_->completed(id, success != FALSE, status);
  if (!page || !webview_) return;
  // From the failed document, so that the page takes its history entry; a
  // document that runs no script gets the page as a new entry instead.
  ComPtr<ICoreWebView2> webview = webview_;
  const std::wstring address = widen(*page);
  webview_->ExecuteScript(OfflinePage::replace_script(*page).c_str(),
                          Handler<ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>::make(
                              [webview, address](HRESULT hr, LPCWSTR) {
                                if (FAILED(hr)) webview->Navigate(address.c_str());
                                return S_OK;
                              })
                              .get());
}

void WebView::serve(ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(request.put())) || !request) return;
  CoString uri;
  if (FAILED(request->get_Uri(uri.put()))) return;
  std::optional<std::string> path = asset_request_path(asset_origin(), narrow(uri.view()));
  if (!path) return;  // not ours: the request goes its normal way

  const AppContext& context = app_->context();
  std::optional<AssetResponse> response;
  if (std::optional<std::string_view> page = shell_page(*path)) {
    response.emplace();
    response->body.assign(page->begin(), page->end());
    response->content_type = "text/html";
  } else {
    response = serve_asset(*context.assets, *path, asset_origin().serialize(), context.config.app.security);
  }
  AssetResponse reply;
  if (response) {
    reply = std::move(*response);
  } else {
    reply.status = 404;
  }

  ComPtr<IStream> stream = ComPtr<IStream>::adopt(
      SHCreateMemStream(reply.body.empty() ? nullptr : reply.body.data(), static_cast<UINT>(reply.body.size())));
  const std::wstring headers = response_headers(reply);
  const std::wstring reason = widen(reason_phrase(reply.status));
  ComPtr<ICoreWebView2WebResourceResponse> out;
  if (SUCCEEDED(environment_->CreateWebResourceResponse(stream.get(), reply.status, reason.c_str(), headers.c_str(),
                                                        out.put()))) {
    args->put_Response(out.get());
  }
}

}  // namespace shell::win32

namespace shell::win32 {

void WebView::install_bridge() {
  // Both run at the start of every document, before the page's own scripts.
  for (bridge::PageScript script : {bridge::PageScript::invoke, bridge::PageScript::transport_webview2}) {
    const std::wstring text = widen(bridge::page_script(script));
    webview_->AddScriptToExecuteOnDocumentCreated(
        text.c_str(),
        Handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>::make(
            [](HRESULT, LPCWSTR) { return S_OK; })
            .get());
  }
}

void WebView::on_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
  if (endpoint_ == nullptr || !webview_) return;
  // The transport posts texts; anything else did not come from it.
  CoString text;
  if (FAILED(args->TryGetWebMessageAsString(text.put()))) return;
  // Longer than any envelope around a request the bridge takes: only its
  // start is converted and read, and the request gets the too-large error.
  const std::wstring_view units = text.view();
  std::string message = units.size() > kMaxEnvelopeLength ? std::string() : narrow(units);
  if (units.size() > kMaxEnvelopeLength || message.size() > kMaxEnvelopeLength) {
    std::optional<std::string> reply = overlong_reply(narrow(units.substr(0, kEnvelopeStartLength)));
    if (reply) post(*reply);
    return;
  }
  Result<Envelope> envelope = parse_envelope(message);
  if (!envelope.ok()) return;  // no document to answer
  CoString source;
  if (FAILED(args->get_Source(source.put()))) return;
  const bridge::Sender sender{.window_label = window_label_,
                              .webview_label = window_label_,
                              .origin = sender_origin(asset_origin(), narrow(source.view())),
                              .document = envelope->document};
  const std::string reply = endpoint_->request(sender, envelope->request);
  post(reply_message(envelope->document, reply));
}

void WebView::post(std::string_view text) {
  if (!webview_) return;
  const std::wstring wide = widen(text);
  webview_->PostWebMessageAsString(wide.c_str());
}

}  // namespace shell::win32
