// The rules around one web view, in the order they apply. A backend keeps
// one Rules per web view (a main window's and a page's window alike), feeds
// it the engine's events in the core's words ("now" from monotonic_now())
// and carries out its answers: which shell page stands in for a failed
// load, what a reload does, what the origin bar shows, what follows when
// the page's process ends or hangs, whether what a page asks to open goes.
// The rules themselves are the core's pure ones (offline_page.hpp,
// certificate_page.hpp, origin_bar.hpp, recovery.hpp, new_windows.hpp);
// this object holds the state between events, so that no backend keeps
// any, and it is the one place where their order is written.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "serving/origin_rules.hpp"
#include "shell/url.hpp"
#include "web_app/new_windows.hpp"
#include "web_app/offline_page.hpp"
#include "web_app/origin_bar.hpp"
#include "web_app/recovery.hpp"

namespace shell::view {

// The engine's name for a top-level load (WebView2's navigation id, the
// same through the load's redirects). An engine that names none (WebKit)
// runs one load at a time: kUnnamedLoad, and each start is a new load.
using LoadId = std::uint64_t;
inline constexpr LoadId kUnnamedLoad = 0;

// How a top-level load failed.
struct LoadError {
  LoadFailure failure = LoadFailure::other;
  unsigned certificate_problems = 0;  // CertificateProblem flags, for a failed secure connection
  // The address the engine says failed (it can be one off the web that a
  // redirect led to); empty: the load's own.
  std::string failed_uri;
  // The address the load was for, where the engine says (its main
  // resource's); empty: the one it started with.
  std::string load_uri;
};

// One of the shell's pages, shown in place of a document: it takes the
// history entry of `stands_for`.
struct ShellPage {
  std::string_view path;   // kOfflinePage, kCertificatePage, kProcessFailedPage
  std::string address;     // its address under the asset origin, with its query
  std::string stands_for;  // the address it stands in for
  bool operator==(const ShellPage&) const = default;
};

// What the window's reload (F5, Ctrl+R) does.
struct Reload {
  enum class Kind {
    engine,   // the engine reloads the document shown
    replace,  // the offline page is replaced by `address`, the one it tries again: the Retry button's step
  } kind = Kind::engine;
  std::string address;
  bool operator==(const Reload&) const = default;
};

// What the origin bar does for the document shown now.
struct OriginBarChange {
  enum class Kind {
    none,  // it stays as it is
    show,  // it shows `bar` (it appears, or says something else)
    hide,
  } kind = Kind::none;
  OriginBar bar;
  bool operator==(const OriginBarChange&) const = default;
};

// What the window does about its page's web process.
struct ProcessAnswer {
  enum class Kind {
    nothing,
    reload,        // the engine loads the page again
    load,          // load `address` (the web application's, in place of another origin's page)
    failure_page,  // show `page`, which says the page keeps failing
    end_process,   // end the process: it keeps the way back to the web application from starting
    ask,           // the bar that asks whether to wait or reload, saying `text`
  } kind = Kind::nothing;
  std::string address;
  std::optional<ShellPage> page;
  std::string text;
  bool failed = false;  // the process failed (it was not ended on the way back): worth a line in the log
  bool operator==(const ProcessAnswer&) const = default;
};

// What the end of a load answers, for an engine that reports it with the
// document it leaves shown: the page in place of a failed entry first, then
// the origin bar for the document shown.
struct LoadEnd {
  std::optional<ShellPage> page;
  OriginBarChange bar;
  bool operator==(const LoadEnd&) const = default;
};

// Whether something a page asks for goes out (an address to another
// program, a window of the client), and the notice to show either way
// (empty: none).
struct OpenAnswer {
  bool go = false;
  std::string_view notice;
  bool operator==(const OpenAnswer&) const = default;
};

class Rules {
 public:
  // `assets` is the origin of the shell's own pages; `web_app` the web
  // application's address, when there is one; `product_name` how the
  // pages name the client.
  Rules(AssetOrigin assets, std::optional<Url> web_app, std::string product_name);

  // A top-level load of `uri` started; with the id of the load under way,
  // it was redirected to `uri`.
  void load_started(LoadId load, std::string_view uri);
  // The load was redirected to an address off the web, and stopped there:
  // it fails the address it was for, which no wait can bring back.
  void load_redirected_off_web(LoadId load);
  // The top-level document at `document` committed, its main resource at
  // `main_resource` (for a shell page standing at a failed address, the
  // page's own).
  void load_committed(std::string_view document, std::string_view main_resource);
  // The load ended, with `error` when it failed (an engine that reports
  // only failures calls this for those). The shell page to show in place
  // of the failed entry, or nothing: the window keeps what the engine
  // shows. An engine that names its loads and reports a success commits
  // the load's address here.
  std::optional<ShellPage> load_ended(LoadId load, const std::optional<LoadError>& error);
  // Whether the window shows the engine's empty stand-in for a failed
  // secure connection (is_unverified_stand_in) at `document`, its main
  // resource at `main_resource` (`verified`: the engine verified the
  // certificate). Asked when a top-level load has finished: the stand-in
  // gets the certificate page once the engine takes loads again.
  [[nodiscard]] bool shows_stand_in(std::string_view document, std::string_view main_resource, bool verified) const;
  // Then, if it still shows it: the page in its place.
  std::optional<ShellPage> replace_stand_in(std::string_view document, std::string_view main_resource,
                                            bool verified);

  // For an engine that reports a commit with its document (WebKit): the
  // top-level document at `document` committed (load_committed), and the
  // window shows it (document_shown); what the origin bar does.
  OriginBarChange document_committed(std::string_view document, std::string_view main_resource, bool verified);
  // For an engine that reports a load's end with the document shown then
  // (WebView2, whose shell pages stand at their own addresses and which
  // says nothing of a certificate): load_ended, then document_shown.
  LoadEnd load_completed(LoadId load, const std::optional<LoadError>& error, std::string_view document);
  // The window shows the top-level document at `document` (committed, or
  // left by a load that failed; main resource at `main_resource`;
  // `verified`: the engine verified its certificate, or says nothing of it).
  OriginBarChange document_shown(std::string_view document, std::string_view main_resource, bool verified);
  // The bar an answer showed could not be put up: the next document shown
  // asks for it again.
  void origin_bar_not_shown() { bar_.reset(); }

  // The page's web process ended (it crashed, or was ended) at `now`, with
  // the web view at `address` (a load's under way, or the document's).
  ProcessAnswer process_ended(std::chrono::milliseconds now, std::string_view address);
  // It stopped answering: the bar's question, unless the page is being left.
  [[nodiscard]] ProcessAnswer process_hangs() const;
  // The origin bar's button ("Back to <product>"), with the page's process
  // answering or not. It always lands (kReturnDeadline): while the page
  // may still let the web application's load start, the return clock runs.
  ProcessAnswer back_to_web_app(bool responsive);
  // The return clock ran out: the page keeps the load from starting.
  ProcessAnswer return_deadline_passed();
  // The page asked its leave question: the user answers it, the clock stops.
  void leave_question_asked();
  // Whether the page's web process has ended, and nothing has committed since.
  [[nodiscard]] bool process_gone() const { return process_gone_; }
  // Whether the return clock runs.
  [[nodiscard]] bool return_clock_running() const { return return_clock_; }

  // A key or button pressed in the web view itself at `now`: whether it is
  // a user action of its own (PressCount), which one open may claim.
  bool pressed(const Press& press, std::chrono::milliseconds now);
  // Whether one more thing a page asks for goes out at `now`: one per user
  // action; the first drop after an open is said. For an engine whose user
  // actions come as presses (pressed()).
  OpenAnswer may_open(std::chrono::milliseconds now);
  // The same for an engine that says of each request whether a user action
  // asked for it: a script's request with nothing gone out is dropped
  // quietly; after something has, it is the rest of a burst.
  OpenAnswer may_open(std::chrono::milliseconds now, Initiator initiator);
  // A request for a window that goes nowhere (new_window's nothing, `said`
  // when the bound on windows dropped it): the notice, if any, said once
  // until the next open. After a burst's open (the engine that says of each
  // request), any such drop is the rest of the burst.
  OpenAnswer window_dropped(bool said);

  // Whether the committed document is the offline page; the failure page.
  [[nodiscard]] bool offline_page_shown() const { return offline_shown_; }
  [[nodiscard]] bool failure_page_shown() const { return failure_shown_; }
  // What the window's reload does now.
  [[nodiscard]] Reload reload() const;

 private:
  // What a failure of the page's process calls for, by the failures so far.
  ProcessAnswer failed_process(std::chrono::milliseconds now, std::string_view address);
  // The page for a load of `failed_uri` that failed with `failure`.
  std::optional<ShellPage> failure_page_for(LoadFailure failure, std::string_view failed_uri, unsigned problems);

  AssetOrigin assets_;
  std::optional<Url> web_app_;
  std::string product_name_;

  // The load under way.
  std::optional<LoadId> load_;
  std::string load_uri_;        // the address it loads
  bool off_web_ = false;        // it was redirected off the web
  // The offline page.
  OfflineRetries retries_;      // offline pages shown since the web application last answered
  bool offline_shown_ = false;  // the committed document is the offline page
  std::string retry_uri_;       // the address the last offline page tries again
  // The origin bar shown, if any, and the address of the document shown.
  std::optional<OriginBar> bar_;
  std::string shown_;
  // The page's web process.
  FailurePolicy failures_;        // its failures so far
  bool process_gone_ = false;     // it ended, and nothing has committed since
  bool failure_loading_ = false;  // the failure page is on its way
  bool failure_shown_ = false;    // the committed document is the failure page
  bool returning_ = false;        // the origin bar's button asked for the web application, which has not committed
  bool return_clock_ = false;     // the page has kReturnDeadline to let its load start
  // What goes out of the page.
  PressCount presses_;
  ExternalOpens opens_;
  bool burst_ = false;  // something a request asked for went out (the engine that says of each request)
};

}  // namespace shell::view
