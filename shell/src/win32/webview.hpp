// The web view of a window: the controller put into the native window, its
// settings, and its first page. Each concept's events are handled in the
// file of its concept: assets.cpp (asset serving), transport.cpp (the
// bridge), new_windows.cpp (the windows a page opens), links.cpp
// (addresses off the web, launches outside),
// permissions.cpp, loads.cpp (the top-level loads: the offline and certificate pages), recovery.cpp
// (failed engine processes), origin_bar.cpp (the bar naming another
// origin); notice.hpp is the column of notices above the page.
#pragma once

#include <windows.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "start/app.hpp"
#include "bridge/bridge.hpp"
#include "view/rules.hpp"
#include "web_app/new_windows.hpp"
#include "web_app/recovery.hpp"
#include "shell/result.hpp"
#include "web_app/window_rules.hpp"
#include "win32/assets.hpp"
#include "win32/com.hpp"
#include "win32/downloads.hpp"
#include "win32/notice.hpp"
#include "win32/origin_bar.hpp"
#include "win32/webview2.hpp"

namespace shell::win32 {

class WebView;

// A page's request for a window of the client (window.open, a link with a
// target), waiting under the engine's deferral for the web view the shell
// makes for it.
struct NewWindowOrder {
  ComPtr<ICoreWebView2NewWindowRequestedEventArgs> args;
  ComPtr<ICoreWebView2Deferral> deferral;
  RequestedGeometry geometry;  // what the page's window features asked for
  HWND opener = nullptr;       // the opener's native window
};

// What a web view needs of the shell: its bridge, someone to decide
// what happens when the engine fails, and the windows its page opens.
class BridgeEndpoint {
 public:
  virtual ~BridgeEndpoint() = default;
  // One request from a document; returns the reply for that document.
  virtual std::string request(const bridge::Sender& sender, std::string_view text) = 0;
  // The web view `label` now shows another document.
  virtual void document_replaced(std::string_view label) = 0;
  // A process of the engine behind the web view `label`, made in
  // `environment`, failed (other than its render process, which is the web
  // view's own).
  virtual void engine_failed(std::string_view label, EngineFailure failure,
                             const ICoreWebView2Environment* environment) = 0;
  // How many windows pages have opened are open or on their way.
  [[nodiscard]] virtual std::size_t new_windows_open() const = 0;
  // Makes a window for `order` soon, from the message loop, and completes
  // its deferral.
  virtual void open_new_window(NewWindowOrder order) = 0;
  // The web view of the open window `window`, if there is one.
  [[nodiscard]] virtual WebView* webview_in(HWND window) const = 0;
};

// How the engine's report of a failed process counts for recovery.
EngineFailure engine_failure(COREWEBVIEW2_PROCESS_FAILED_KIND kind);

// Puts a web view into `hwnd`, pumping messages until the controller
// exists, with everything every web view gets around its pages (settings,
// assets, bridge, offline page, origin bar, notices, recovery, permissions,
// new windows). Then it loads the window's first page, or, for a window a
// page asked for (`supply_to`), becomes that request's new window, which the
// engine navigates; such a window takes its page's title and closes on
// window.close().
Result<std::unique_ptr<WebView>> attach_webview(App& app, const WindowSpec& spec, HWND hwnd,
                                               ICoreWebView2Environment* environment, BridgeEndpoint* endpoint,
                                               ICoreWebView2NewWindowRequestedEventArgs* supply_to = nullptr);

// A step of a web view's setup: an error naming `what` when `hr` failed. A
// web view whose setup failed is not used: a half-set-up window could show
// pages without the bridge, serve nothing, or open developer tools.
Result<void> setup_step(HRESULT hr, std::string_view what);

// The argument types of a handler interface's Invoke(sender, args).
template <typename Invoke>
struct invoke_arguments;
template <typename I, typename Sender, typename Args>
struct invoke_arguments<HRESULT (STDMETHODCALLTYPE I::*)(Sender, Args)> {
  using args = Args;
};

// Whether the web view a handler was made for is still open. The engine
// holds a handler for as long as it likes, and an event already on its way
// when the web view closed still arrives: the handler asks this first and
// does nothing once the web view is gone (its object may be too).
class Lifeline {
 public:
  Lifeline() : open_(std::make_shared<bool>(true)) {}
  [[nodiscard]] bool open() const { return *open_; }
  void end() { *open_ = false; }

 private:
  std::shared_ptr<bool> open_;  // shared with every handler made while open
};

// Registers a handler made by `make` with the `add` method of `source` and
// returns how to remove it again (nothing when `add` failed; `hr` says why).
template <typename Source, typename HandlerI>
std::function<void()> register_handler(
    const ComPtr<Source>& source, HRESULT (STDMETHODCALLTYPE Source::*add)(HandlerI*, EventRegistrationToken*),
    HRESULT (STDMETHODCALLTYPE Source::*remove)(EventRegistrationToken), HandlerI* handler, HRESULT& hr) {
  EventRegistrationToken token{};
  hr = (source.get()->*add)(handler, &token);
  if (FAILED(hr)) return {};
  return [source, remove, token] { (source.get()->*remove)(token); };
}

class WebView {
 public:
  ~WebView();
  void resize(RECT client);
  void notify_moved();
  // The window's scale changed (WM_DPICHANGED): the bars' fonts and sizes
  // follow, and the page is laid out below them again.
  void dpi_changed(unsigned dpi);
  void focus();
  void close();
  // Posts a text to the document the web view shows now.
  void post(std::string_view text);
  // Loads the page shown now again.
  void reload();
  // Puts the next waiting permission request to the user (kPermissionQuestion
  // arrived); permissions.cpp.
  void ask_next_question();
  // Its window was opened by the page in the window `opener`; new_windows.cpp.
  void opened_by(HWND opener) { opener_ = opener; }

 private:
  // Calls `on(args)` for each of the web view's events that `add` registers
  // for (ICoreWebView2::add_...) while the web view is open; close()
  // removes the handler with `remove`.
  template <typename HandlerI, typename Fn>
  HRESULT listen(HRESULT (STDMETHODCALLTYPE ICoreWebView2::*add)(HandlerI*, EventRegistrationToken*),
                 HRESULT (STDMETHODCALLTYPE ICoreWebView2::*remove)(EventRegistrationToken), Fn on) {
    using Args = typename invoke_arguments<decltype(&HandlerI::Invoke)>::args;
    auto handler = Handler<HandlerI, ICoreWebView2*, Args>::make([lifeline = lifeline_, on](ICoreWebView2*, Args args) {
      if (lifeline.open()) on(args);
      return S_OK;
    });
    HRESULT hr = S_OK;
    if (auto removal = register_handler(webview_, add, remove, handler.get(), hr)) {
      registrations_.push_back(std::move(removal));
    }
    return hr;
  }

  friend Result<std::unique_ptr<WebView>> attach_webview(App&, const WindowSpec&, HWND, ICoreWebView2Environment*,
                                                        BridgeEndpoint*, ICoreWebView2NewWindowRequestedEventArgs*);
  WebView() = default;
  // Everything the web view does besides showing pages, before its first page.
  Result<void> set_up(const WindowSpec& spec, HWND hwnd, ICoreWebView2NewWindowRequestedEventArgs* supply_to);
  Result<void> apply_settings(const WindowSpec& spec);
  // The core's asset origin for http, under a host of the application's own.
  [[nodiscard]] const AssetOrigin& asset_origin() const { return assets_; }

  // assets.cpp
  Result<void> serve_assets();
  void serve(ICoreWebView2WebResourceRequestedEventArgs* args);
  // transport.cpp
  Result<void> connect_bridge();
  void on_message(ICoreWebView2WebMessageReceivedEventArgs* args);
  // new_windows.cpp
  Result<void> answer_new_windows();
  void on_new_window(ICoreWebView2NewWindowRequestedEventArgs* args);
  // What only a window a page opened does: its title is its page's, and
  // window.close() closes it.
  Result<void> act_as_page_window();
  // Becomes the request's new window.
  Result<void> supply(ICoreWebView2NewWindowRequestedEventArgs* args);
  // The downloads a download starting now belongs to: this web view's, or,
  // when it empties a window a page opened for it (the core's rule), the
  // opener's, and the empty window closes.
  Downloads* downloads_of_starting();
  // links.cpp
  // Whether one more thing a page asks for (an address out, a window in)
  // goes, by the core's count of user actions; a burst's drop is said once.
  bool let_out(bool user_initiated);
  // `address` (a web or mail address in its parsed form) to the user's
  // browser or mail program, when the core lets one more out; a burst is
  // said once.
  void ask_to_open(std::string address, bool user_initiated);
  // The notice of an open's answer, if it has one.
  void say(const view::OpenAnswer& answer);
  // Whether the window's document stays where it is rather than go to
  // `target` (NavigationStarting): an address off the web never replaces
  // it, and a mail address a user action asked for goes out.
  bool keeps_page_from(std::string_view target, bool user_initiated);
  // downloads.cpp
  Result<void> take_over_downloads();
  // permissions.cpp
  Result<void> answer_permissions();
  void on_permission_requested(ICoreWebView2PermissionRequestedEventArgs* args);
  void drop_questions();
  // A request waiting on its deferral for the user's answer.
  struct PendingQuestion {
    ComPtr<ICoreWebView2PermissionRequestedEventArgs> args;
    ComPtr<ICoreWebView2Deferral> deferral;
    std::string origin;  // the top-level origin asked about
    unsigned asks = 0;
  };
  // loads.cpp
  Result<void> watch_navigations();
  void on_navigation_completed(ICoreWebView2NavigationCompletedEventArgs* args);
  // The shell's page in place of a failed navigation, when the rules give one.
  void replace_failed_document(const std::optional<view::ShellPage>& page);
  // recovery.cpp
  Result<void> report_process_failures();
  // After its render process failed or stopped answering: what its rules
  // say (the page again, the web application in place of another origin's
  // page, the failure page).
  void recover();
  // origin_bar.cpp
  Result<void> follow_origin();
  // The bar for the document shown now: shown, changed or hidden.
  void show_origin();
  // Carries out the rules' answer for the bar.
  void change_origin_bar(const view::OriginBarChange& change);
  // Loads the web application again (the bar's button).
  void back_to_web_app();

  App* app_ = nullptr;
  AssetOrigin assets_;
  BridgeEndpoint* endpoint_ = nullptr;
  std::string window_label_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> webview_;
  std::optional<Url> web_app_;  // the web application's address, when there is one
  std::optional<view::Rules> rules_;  // made with the web view: what its events call for
  HWND parent_ = nullptr;
  std::unique_ptr<OriginBarView> origin_bar_;  // while another origin's document is shown; none without a web app
  std::unique_ptr<NoticeColumn> notice_;       // the notices above the page, below the origin bar
  std::unique_ptr<Downloads> downloads_;       // none where the runtime has no DownloadStarting
  bool page_window_ = false;        // a page opened this web view's window
  HWND opener_ = nullptr;           // then: the opener's window
  std::string shown_;               // then: the address of the last document it committed
  Lifeline lifeline_;               // ended by close()
  std::vector<std::function<void()>> registrations_;  // each removes one handler
  std::deque<PendingQuestion> questions_;  // in the order they came
  bool asking_ = false;                    // a question is on the screen
};

}  // namespace shell::win32
