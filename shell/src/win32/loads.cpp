#include "win32/loads.hpp"

#include <optional>

#include "web_app/certificate_page.hpp"
#include "win32/downloads.hpp"
#include "text/utf16.hpp"
#include "win32/webview.hpp"

namespace shell::win32 {

namespace {

// What each status the engine reports means here: how the load failed, and
// what it says of the certificate (certificate_page.hpp). A status not in
// the table (a broken answer, a failed redirect, statuses added later) is
// another failure, naming no certificate.
struct StatusMeaning {
  COREWEBVIEW2_WEB_ERROR_STATUS status;
  LoadFailure failure;
  unsigned problems;
};

constexpr StatusMeaning kStatuses[] = {
    {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT, LoadFailure::tls, kWrongHost},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED, LoadFailure::tls, kExpired},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS, LoadFailure::tls, 0},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED, LoadFailure::tls, kRevoked},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID, LoadFailure::tls, kUncheckable},
    {COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE, LoadFailure::unreachable, 0},
    {COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED, LoadFailure::unreachable, 0},
    {COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT, LoadFailure::timed_out, 0},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, LoadFailure::reset, 0},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET, LoadFailure::reset, 0},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT, LoadFailure::refused, 0},
    {COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED, LoadFailure::name_not_resolved, 0},
    {COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, LoadFailure::cancelled, 0},
    // The server (or a proxy) answered 401 or 407.
    {COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED, LoadFailure::http_status, 0},
    {COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED, LoadFailure::http_status, 0},
};

const StatusMeaning* meaning_of(COREWEBVIEW2_WEB_ERROR_STATUS status) {
  for (const StatusMeaning& m : kStatuses) {
    if (m.status == status) return &m;
  }
  return nullptr;
}

}  // namespace

LoadFailure load_failure(COREWEBVIEW2_WEB_ERROR_STATUS status) {
  const StatusMeaning* m = meaning_of(status);
  return m != nullptr ? m->failure : LoadFailure::other;
}

unsigned certificate_problems(COREWEBVIEW2_WEB_ERROR_STATUS status) {
  const StatusMeaning* m = meaning_of(status);
  return m != nullptr ? m->problems : 0;
}

std::wstring replace_script(std::string_view address) {
  // The address is the shell's own: its query is percent-encoded, so it
  // holds no quote or backslash that could end the string.
  return L"location.replace(\"" + widen(address) + L"\");";
}

Result<void> WebView::watch_navigations() {
  const auto on = [this](ICoreWebView2NavigationStartingEventArgs* args) {
    CoString uri;
    UINT64 id = 0;
    BOOL user = FALSE;
    BOOL redirected = FALSE;
    if (FAILED(args->get_Uri(uri.put())) || FAILED(args->get_NavigationId(&id))) return;
    // Unanswered, neither: no user action, no redirect.
    if (FAILED(args->get_IsUserInitiated(&user))) user = FALSE;
    if (FAILED(args->get_IsRedirected(&redirected))) redirected = FALSE;
    const std::string target = narrow(uri.view());
    // A user action in the page (the runtime's word for it): it lets one
    // download of the page shown go unasked.
    if (CoString page; user && SUCCEEDED(webview_->get_Source(page.put()))) download_user_action(narrow(page.view()));
    if (!keeps_page_from(target, user != FALSE)) {
      rules_->load_started(id, target);
      return;
    }
    args->put_Cancel(TRUE);
    // A redirect off the web fails the address the load was for: for the
    // web application's, the offline page, never a wait.
    if (redirected) rules_->load_redirected_off_web(id);
  };
  HRESULT hr = listen(&ICoreWebView2::add_NavigationStarting, &ICoreWebView2::remove_NavigationStarting, on);
  if (SUCCEEDED(hr)) {
    hr = listen(&ICoreWebView2::add_NavigationCompleted, &ICoreWebView2::remove_NavigationCompleted,
                [this](ICoreWebView2NavigationCompletedEventArgs* args) { on_navigation_completed(args); });
  }
  return setup_step(hr, "the web view's navigations could not be followed");
}

namespace {

// What a NavigationCompleted reports, in the core's words; nothing when the
// engine does not say.
struct Completion {
  view::LoadId load = 0;
  std::optional<view::LoadError> error;
};

std::optional<Completion> completion_of(ICoreWebView2NavigationCompletedEventArgs* args) {
  BOOL success = FALSE;
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  UINT64 id = 0;
  if (FAILED(args->get_IsSuccess(&success)) || FAILED(args->get_NavigationId(&id))) return std::nullopt;
  if (!success && FAILED(args->get_WebErrorStatus(&status))) return std::nullopt;
  Completion c{.load = id, .error = std::nullopt};
  if (!success) c.error = view::LoadError{load_failure(status), certificate_problems(status), "", ""};
  return c;
}

}  // namespace

// A navigation ended: the rules answer for the page in place of a failed
// one and for the origin bar of the document it leaves.
void WebView::on_navigation_completed(ICoreWebView2NavigationCompletedEventArgs* args) {
  const std::optional<Completion> completion = completion_of(args);
  CoString source;
  if (!completion || !webview_ || FAILED(webview_->get_Source(source.put()))) {
    // Too little to go on for both: each part with what there is.
    if (completion) replace_failed_document(rules_->load_ended(completion->load, completion->error));
    show_origin();
    return;
  }
  const view::LoadEnd end = rules_->load_completed(completion->load, completion->error, narrow(source.view()));
  replace_failed_document(end.page);
  change_origin_bar(end.bar);
}

void WebView::replace_failed_document(const std::optional<view::ShellPage>& page) {
  if (!page || !webview_) return;
  // From the failed document, so that the page takes its history entry; a
  // document that runs no script gets the page as a new entry instead.
  ComPtr<ICoreWebView2> webview = webview_;
  const std::wstring address = widen(page->address);
  webview_->ExecuteScript(replace_script(page->address).c_str(),
                          Handler<ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>::make(
                              [webview, address](HRESULT hr, LPCWSTR) {
                                if (FAILED(hr)) webview->Navigate(address.c_str());
                                return S_OK;
                              })
                              .get());
}

}  // namespace shell::win32
