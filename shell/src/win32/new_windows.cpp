// The windows a page opens for itself (window.open, a link with a target, a
// link clicked with the middle button, Ctrl or Shift, which the runtime
// reports the same way). The core's rule (new_window) says where each goes:
// a window of the client, the user's browser (links.cpp), or nowhere. A
// window of the client is made by the shell under the request's deferral,
// from the same environment as its opener, so that it shares the session,
// and is handed to the engine before anything loads in it (put_NewWindow):
// the engine then navigates it and keeps window.opener, so that the two
// pages can talk. The engine never opens a window of its own.
#include <chrono>
#include <string>

#include "web_app/new_windows.hpp"
#include "web_app/window_rules.hpp"
#include "win32/shell.hpp"
#include "text/utf16.hpp"
#include "win32/webview.hpp"
#include "win32/display.hpp"

namespace shell::win32 {
namespace {

// What the request's features (window.open's third argument) say.
struct Features {
  RequestedGeometry geometry;  // the engine's values, the page's CSS pixels
  bool popup = false;          // features were given: a popup rather than a tab
};

Features read_features(ICoreWebView2NewWindowRequestedEventArgs* args) {
  Features out;
  ComPtr<ICoreWebView2WindowFeatures> features;
  if (FAILED(args->get_WindowFeatures(features.put())) || !features) return out;
  BOOL has_position = FALSE, has_size = FALSE, toolbar = TRUE;
  UINT32 left = 0, top = 0, width = 0, height = 0;
  // An out-of-range value comes as the largest UINT32: no place asked for.
  auto logical = [](UINT32 v) -> std::optional<int> {
    if (v > 1u << 20) return std::nullopt;
    return static_cast<int>(v);
  };
  if (SUCCEEDED(features->get_HasPosition(&has_position)) && has_position &&
      SUCCEEDED(features->get_Left(&left)) && SUCCEEDED(features->get_Top(&top))) {
    out.geometry.x = logical(left);
    out.geometry.y = logical(top);
  }
  if (SUCCEEDED(features->get_HasSize(&has_size)) && has_size && SUCCEEDED(features->get_Width(&width)) &&
      SUCCEEDED(features->get_Height(&height))) {
    out.geometry.width = logical(width);
    out.geometry.height = logical(height);
  }
  // The bars' flags say one thing since runtime 98: all false for a popup.
  if (FAILED(features->get_ShouldDisplayToolbar(&toolbar))) toolbar = TRUE;
  out.popup = has_position || has_size || !toolbar;
  return out;
}

// The address of the document that asked: the requesting frame's where the
// runtime says (a later version of the arguments), else the web view's.
std::string opener_address(ICoreWebView2NewWindowRequestedEventArgs* args, ICoreWebView2* webview) {
  ComPtr<ICoreWebView2NewWindowRequestedEventArgs3> later;
  if (SUCCEEDED(args->QueryInterface(__uuidof(ICoreWebView2NewWindowRequestedEventArgs3),
                                     reinterpret_cast<void**>(later.put()))) &&
      later) {
    ComPtr<ICoreWebView2FrameInfo> frame;
    CoString source;
    if (SUCCEEDED(later->get_OriginalSourceFrameInfo(frame.put())) && frame &&
        SUCCEEDED(frame->get_Source(source.put())) && !source.view().empty()) {
      return narrow(source.view());
    }
  }
  CoString source;
  if (webview == nullptr || FAILED(webview->get_Source(source.put()))) return {};
  return narrow(source.view());
}

}  // namespace

std::size_t Shell::new_windows_open() const {
  std::size_t open = pending_.size();
  for (const auto& w : windows_) open += w->opened_by_page() && w->open();
  return open;
}

void Shell::open_new_window(NewWindowOrder order) {
  if (!PostMessageW(order.opener, kOpenNewWindows, 0, 0)) {
    order.deferral->Complete();  // the opener is going: no window, and its script goes on
    return;
  }
  pending_.push_back(std::move(order));
}

// Each request gets its window, or none when it cannot be made; either way
// its deferral completes, so the opener's script goes on.
void Shell::open_new_windows() {
  std::erase_if(windows_, [](const auto& w) { return w->opened_by_page() && !w->open(); });
  while (!pending_.empty()) {
    NewWindowOrder order = std::move(pending_.front());
    pending_.pop_front();
    if (!open_page_window(order).ok()) order.args->put_Handled(TRUE);
    order.deferral->Complete();
  }
}

const MainWindow* Shell::window_of(HWND hwnd) const {
  for (const auto& w : windows_) {
    if (w->open() && w->native().hwnd() == hwnd) return &w->native();
  }
  return nullptr;
}

WebView* Shell::webview_in(HWND window) const {
  const MainWindow* w = window_of(window);
  return w != nullptr ? w->webview() : nullptr;
}

Result<void> Shell::open_page_window(const NewWindowOrder& order) {
  const MainWindow* opener = window_of(order.opener);
  if (opener == nullptr || !environment_) return Error{"the opener has gone"};
  auto spec = std::make_unique<WindowSpec>(page_window_spec(opener->spec(), ++page_windows_made_));
  const WindowPlacement placement = page_window_placement(order.geometry, order.opener, window_styles(*spec));
  auto window = MainWindow::create_for_page(app_.context(), std::move(spec), this, placement);
  if (!window) return window.error();
  MainWindow& made = add(std::move(*window));
  auto webview = attach_webview(app_, made.spec(), made.hwnd(), environment_.get(), this, order.args.get());
  if (!webview) {
    DestroyWindow(made.hwnd());
    return webview.error();
  }
  made.hold(std::move(*webview));
  made.webview()->opened_by(order.opener);
  show(made);
  return {};
}

void Shell::close_page_windows() {
  for (NewWindowOrder& order : std::exchange(pending_, {})) order.deferral->Complete();
  for (const auto& w : windows_) {
    if (w->opened_by_page() && w->open()) DestroyWindow(w->native().hwnd());
  }
}

Result<void> WebView::answer_new_windows() {
  HRESULT hr = listen(&ICoreWebView2::add_NewWindowRequested, &ICoreWebView2::remove_NewWindowRequested,
                      [this](ICoreWebView2NewWindowRequestedEventArgs* args) { on_new_window(args); });
  return setup_step(hr, "requests for new windows could not be handled");
}

void WebView::on_new_window(ICoreWebView2NewWindowRequestedEventArgs* args) {
  args->put_Handled(TRUE);  // whatever follows, the engine opens no window of its own
  CoString uri;
  BOOL user = FALSE;
  if (FAILED(args->get_Uri(uri.put())) || FAILED(args->get_IsUserInitiated(&user))) return;
  const std::string address = narrow(uri.view());
  const std::string opener = opener_address(args, webview_.get());
  const Features features = read_features(args);
  // The runtime does not say whether the page asked for noopener: the
  // engine keeps or cuts the opener of a window we supply as the page asked,
  // so the request is taken as keeping it.
  const NewWindowRequest request{.address = address,
                                 .opener = opener,
                                 .keeps_opener = true,
                                 .popup = features.popup,
                                 .initiator = user ? Initiator::user : Initiator::script};
  const NewWindowAnswer answer =
      new_window(request, web_app_, endpoint_ ? endpoint_->new_windows_open() : kMostNewWindows);
  switch (answer.place) {
    case NewWindowAnswer::Place::client_window:
      if (endpoint_ && let_out(user != FALSE)) {
        // The click that opens it is the opener's user action: a download
        // the window turns out to be goes unasked, as a link's would.
        if (user) download_user_action(opener);
        ComPtr<ICoreWebView2Deferral> deferral;
        if (FAILED(args->GetDeferral(deferral.put())) || !deferral) return;
        endpoint_->open_new_window(NewWindowOrder{.args = ComPtr<ICoreWebView2NewWindowRequestedEventArgs>::retain(args),
                                                  .deferral = std::move(deferral),
                                                  .geometry = features.geometry,
                                                  .opener = parent_});
      }
      return;
    case NewWindowAnswer::Place::browser:
      ask_to_open(answer.address, user != FALSE);
      return;
    case NewWindowAnswer::Place::nothing:
      say(rules_->window_dropped(answer.said));
      return;
  }
}

Result<void> WebView::act_as_page_window() {
  page_window_ = true;
  HRESULT hr = listen(&ICoreWebView2::add_WindowCloseRequested, &ICoreWebView2::remove_WindowCloseRequested,
                      [hwnd = parent_](IUnknown*) { PostMessageW(hwnd, WM_CLOSE, 0, 0); });
  if (FAILED(hr)) return setup_step(hr, "the page's window.close() could not be followed");
  hr = listen(&ICoreWebView2::add_ContentLoading, &ICoreWebView2::remove_ContentLoading,
              [this](ICoreWebView2ContentLoadingEventArgs*) {
                CoString source;
                if (webview_ && SUCCEEDED(webview_->get_Source(source.put()))) shown_ = narrow(source.view());
              });
  if (FAILED(hr)) return setup_step(hr, "the page window's documents could not be followed");
  hr = listen(&ICoreWebView2::add_DocumentTitleChanged, &ICoreWebView2::remove_DocumentTitleChanged, [this](IUnknown*) {
    CoString title;
    if (webview_ && SUCCEEDED(webview_->get_DocumentTitle(title.put())) && !title.view().empty()) {
      SetWindowTextW(parent_, std::wstring(title.view()).c_str());
    }
  });
  return setup_step(hr, "the page's title could not be followed");
}

Downloads* WebView::downloads_of_starting() {
  if (!download_empties_window(page_window_, shown_)) return downloads_.get();
  WebView* opener = endpoint_ != nullptr ? endpoint_->webview_in(opener_) : nullptr;
  if (opener == nullptr || !opener->downloads_) return downloads_.get();  // its opener has gone: it stays
  // Closed from the loop, once the engine is done with the navigation that
  // became the download; the download goes on in the opener's.
  PostMessageW(parent_, WM_CLOSE, 0, 0);
  return opener->downloads_.get();
}

Result<void> WebView::supply(ICoreWebView2NewWindowRequestedEventArgs* args) {
  if (auto done = setup_step(args->put_NewWindow(webview_.get()), "the new window could not be handed over");
      !done.ok()) {
    return done;
  }
  return setup_step(args->put_Handled(TRUE), "the new window could not be handed over");
}

}  // namespace shell::win32
