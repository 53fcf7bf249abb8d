/*
 * Plays a navigation from its start to its completion, raising the host's events in order.
 * navigate() announces it and heeds a cancel, request_document() obtains the body from the host or
 * a pretend network, and commit_document() updates the webview before reporting. The steps are
 * chained by callbacks, since a deferral can put the host's answer off until after navigate() has
 * returned. The first navigation to finish in the current webview also starts the scenario's
 * steps.
 */
#include "event_args.hpp"
#include "queue.hpp"
#include "steps.hpp"
#include "webview.hpp"

namespace standin {
namespace {

// How the navigation completes.
using Completion = std::function<void(bool success, int status)>;
// What the document's request came to: its body, and how the navigation completes.
using Commit = std::function<void(std::string body, bool success, int status)>;

// The document commits: the page shown and the history, then ContentLoading,
// SourceChanged, HistoryChanged, and the navigation completes.
void commit_document(WebView* w, const std::wstring& uri, bool replace, const Completion& complete, std::string body,
                     bool success, int status) {
  // Page, source and history change before any event is raised, so a handler that queries the
  // webview sees the new document.
  w->document = std::move(body);
  w->source = uri;
  if (replace && !w->history.empty()) {
    w->history[w->history_index] = uri;
  } else {
    // A new entry discards everything ahead of the current one: from [A,B,C] at index 0, going to
    // D gives [A,D] at index 1. With `replace` it would be [D,B,C], still at 0.
    if (!w->history.empty()) w->history.resize(w->history_index + 1);
    w->history.push_back(uri);
    w->history_index = w->history.size() - 1;
  }
  log_event("committed", {{"uri", utf8(uri.c_str())}, {"history", history_json(w)}, {"index", w->history_index}});
  auto* loading = make_silent<ICoreWebView2ContentLoadingEventArgs>(
      &stub_vtable_ICoreWebView2ContentLoadingEventArgs, IID_ICoreWebView2ContentLoadingEventArgs,
      "ICoreWebView2ContentLoadingEventArgs");
  w->events.raise<ICoreWebView2ContentLoadingEventHandler>("ContentLoading", &w->iface,
                                                            reinterpret_cast<IUnknown*>(loading));
  auto* changed = make_silent<ICoreWebView2SourceChangedEventArgs>(
      &stub_vtable_ICoreWebView2SourceChangedEventArgs, IID_ICoreWebView2SourceChangedEventArgs,
      "ICoreWebView2SourceChangedEventArgs");
  w->events.raise<ICoreWebView2SourceChangedEventHandler>("SourceChanged", &w->iface,
                                                           reinterpret_cast<IUnknown*>(changed));
  w->events.raise<ICoreWebView2HistoryChangedEventHandler>("HistoryChanged", &w->iface,
                                                            static_cast<IUnknown*>(nullptr));
  complete(success, status);
}

// The document's request: through WebResourceRequested when one of the host's
// filters matches (its response read whole once the host has answered), as
// from the network otherwise.
void request_document(WebView* w, const std::wstring& uri, const Commit& commit) {
  bool filtered = false;
  for (const auto& f : w->filters) filtered = filtered || matches_wildcard(f, uri);
  if (!filtered) {
    log_event("network", {{"uri", utf8(uri.c_str())}});
    // Nothing is fetched: an unfiltered address commits as a success with an empty body.
    commit({}, true, 0);
    return;
  }
  auto* request = make_request(uri);
  auto* args = make_resource_args(request);
  // Captures by value, as with a deferral this runs after request_document() has returned.
  auto read_response = [w, args, uri, commit] {
    Response* r = args->response;
    if (r == nullptr) {
      log_event("response", {{"uri", utf8(uri.c_str())}, {"served", false}});
      commit({}, true, 0);
      return;
    }
    std::string body = read_all(r->content);
    log_event("response", {{"uri", utf8(uri.c_str())},
                           {"served", true},
                           {"status", r->status},
                           {"reason", utf8(r->reason.c_str())},
                           {"headers", utf8(r->headers.c_str())},
                           {"length", body.size()},
                           {"body_base64", base64(body)}});
    // Statuses 200 to 399 count as success: 304 gives true and 0, while 404 gives false and 8. The
    // body is committed either way.
    commit(std::move(body), r->status >= 200 && r->status < 400, r->status >= 200 && r->status < 400 ? 0 : 8);
  };
  // Set before the event is raised, so that it is in place whenever the host completes a deferral.
  args->on_deferral_complete = read_response;
  w->events.raise<ICoreWebView2WebResourceRequestedEventHandler>("WebResourceRequested", &w->iface, &args->iface);
  // Without a deferral the answer is read at once; with one, its completion does the reading. The
  // two paths exclude each other, so the document commits once.
  if (args->deferral == nullptr) read_response();
}

}  // namespace

json history_json(const WebView* w) {
  json list = json::array();
  for (const auto& h : w->history) list.push_back(utf8(h.c_str()));
  return list;
}

// A negative `web_error` means a normal request; zero or more commits an empty document as failed
// with that status, without asking the host for content. `then` runs after NavigationCompleted has
// been raised, on cancelled and failed navigations too.
void navigate(WebView* w, std::wstring uri, bool replace, int web_error, bool user_initiated,
              std::function<void()> then, const std::wstring& redirect) {
  const UINT64 id = w->next_navigation++;
  log_event("navigation_starting", {{"uri", utf8(uri.c_str())}, {"id", id}});
  auto* starting = make_starting_args(uri, user_initiated, id);
  w->events.raise<ICoreWebView2NavigationStartingEventHandler>("NavigationStarting", &w->iface, &starting->iface);
  const Completion complete = [w, id, then](bool success, int status) {
    log_event("navigation_completed", {{"id", id}, {"success", success}, {"web_error_status", status}});
    auto* done = make_completed_args(success, status, id);
    w->events.raise<ICoreWebView2NavigationCompletedEventHandler>("NavigationCompleted", &w->iface, &done->iface);
    if (then) then();
  };
  // A redirect stays the same navigation: NavigationStarting is raised again under the same id,
  // and the host may cancel at either address.
  if (!starting->cancel && !redirect.empty()) {
    log_event("navigation_starting", {{"uri", utf8(redirect.c_str())}, {"id", id}, {"redirected", true}});
    starting = make_starting_args(redirect, user_initiated, id, true);
    w->events.raise<ICoreWebView2NavigationStartingEventHandler>("NavigationStarting", &w->iface, &starting->iface);
    uri = redirect;
    // `rfind` at position 0 is a prefix test. A redirect to another scheme, such as mailto:, is
    // not requested; it commits as failed with status 0 unless the host cancels it.
    if (!starting->cancel && uri.rfind(L"http:", 0) != 0 && uri.rfind(L"https:", 0) != 0) web_error = 0;
  }
  // A cancelled navigation completes without committing, so document, source and history stay as
  // they were.
  if (starting->cancel) {
    log_event("navigation_cancelled", {{"uri", utf8(uri.c_str())}});
    complete(false, 14);  // operation canceled
    return;
  }
  const Commit commit = [w, uri, replace, complete](std::string body, bool success, int status) {
    commit_document(w, uri, replace, complete, std::move(body), success, status);
  };
  if (web_error >= 0) return commit({}, false, web_error);
  request_document(w, uri, commit);
}

void host_navigation(WebView* w, const std::wstring& uri, bool replace) {
  // Posted, so that the host's own call is not interrupted by the events it causes.
  post([w, uri, replace] {
    navigate(w, uri, replace, -1, false, [w] {
      if (!w->first_navigation_done) {
        w->first_navigation_done = true;
        Run& run = *w->environment->run;
        // The steps start once per run, and only from the current webview. They are posted so that
        // this navigation unwinds first.
        if (w == run.current && !run.steps_started) {
          run.steps_started = true;
          post([&run] { run_steps(run, 0); });
        }
      }
    });
  });
}

}  // namespace standin
