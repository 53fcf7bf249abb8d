// A process of the engine failing while the client runs. A web view's render
// process is its own: its rules (view/rules.hpp) say whether the page loads
// again or the failure page shows. The browser process is behind every web
// view: the core's failure policy says whether the shell makes the engine
// again or gives up.
#include <chrono>

#include "start/clock.hpp"
#include "win32/shell.hpp"
#include "text/utf16.hpp"
#include "win32/webview.hpp"

namespace shell::win32 {

EngineFailure engine_failure(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED: return EngineFailure::browser_process;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE: return EngineFailure::render_process;
    default: return EngineFailure::other;  // a frame's renderer, GPU, utility: the engine restarts those
  }
}

// A render process's failure is the web view's own (its rules count them);
// the browser process's is the shell's, behind every web view.
Result<void> WebView::report_process_failures() {
  const auto on = [this](ICoreWebView2ProcessFailedEventArgs* args) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
    if (FAILED(args->get_ProcessFailedKind(&kind))) return;
    const EngineFailure failure = engine_failure(kind);
    if (failure == EngineFailure::render_process) return recover();
    if (endpoint_ != nullptr) endpoint_->engine_failed(window_label_, failure, environment_.get());
  };
  HRESULT hr = listen(&ICoreWebView2::add_ProcessFailed, &ICoreWebView2::remove_ProcessFailed, on);
  return setup_step(hr, "the engine's failures could not be watched");
}

// The page shown again, unless it is another origin's: that one is left for
// the web application (the core's rule), so a page that hangs its process
// (a dialog of its own, a loop) is never brought back by the client, and
// "Back to <product>" pressed on it lands through this same path once the
// runtime reports the process unresponsive. The runtime starts the new
// document in a new render process.
void WebView::recover() {
  if (!webview_) return;
  std::string address;
  if (CoString source; SUCCEEDED(webview_->get_Source(source.put()))) address = narrow(source.view());
  const view::ProcessAnswer answer = rules_->process_ended(monotonic_now(), address);
  switch (answer.kind) {
    case view::ProcessAnswer::Kind::reload:
      reload();
      break;
    case view::ProcessAnswer::Kind::load:
      webview_->Navigate(widen(answer.address).c_str());
      break;
    case view::ProcessAnswer::Kind::failure_page:
      webview_->Navigate(widen(answer.page->address).c_str());
      break;
    default:
      break;  // the runtime ends no process for the shell, nor asks
  }
}

void Shell::engine_failed(std::string_view label, EngineFailure failure,
                          const ICoreWebView2Environment* environment) {
  // Every web view of an environment reports the end of its browser process:
  // the end counts once, and a report from an environment already replaced
  // not at all.
  if (failure == EngineFailure::browser_process) {
    if (environment != environment_.get() || browser_process_ended_) return;
    browser_process_ended_ = true;
  }
  const auto now = monotonic_now();
  MainWindow* window = find(label);
  switch (policy_.on_failure(failure, now)) {
    case Recovery::none:
    case Recovery::reload:
    case Recovery::show_failure_page:
      break;  // a render process's failure, which its web view's rules answer
    case Recovery::recreate_engine:
      if (window) PostMessageW(window->hwnd(), kRecreateEngine, 0, 0);
      break;
    case Recovery::give_up:
      end_run("the web engine's browser process failed again after it was restarted");
      break;
  }
}

// Every web view anew, in a new environment: the browser process behind the
// old ones has gone. The windows pages opened go with it: their pages were
// their openers' to fill.
void Shell::recreate_engine() {
  close_page_windows();
  // Taken first: a new web view's page may open windows while it is made.
  const std::vector<MainWindow*> configured = configured_windows();
  for (MainWindow* w : configured) {
    if (w->webview()) w->webview()->close();
    w->hold(nullptr);
  }
  environment_.reset();
  for (MainWindow* w : configured) {
    if (!w->hwnd()) continue;
    auto environment = this->environment(w->spec());
    if (!environment) return end_run("the web engine could not be restarted: " + environment.error().message);
    auto webview = attach_webview(app_, w->spec(), w->hwnd(), *environment, this);
    if (!webview) return end_run("the web engine could not be restarted: " + webview.error().message);
    w->hold(std::move(*webview));
  }
}

}  // namespace shell::win32
