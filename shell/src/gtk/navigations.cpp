// A window's navigations: the one decide-policy handler, which puts each
// behaviour's part of a navigation's decision in order; what each commit
// records of the window's document (its address, its count, the bridge's
// news of it); and the navigation hold: a navigation away from one of the
// shell's pages (the loader page) waits until that page has been painted
// once, so that the window shows it rather than staying blank until the web
// application's first document arrives (see hold_navigation).
#include <memory>

#include "paint_hold.hpp"
#include "script_world.hpp"
#include "files.hpp"
#include "shell.hpp"

namespace shell::gtk {
namespace {

// Long enough for a loaded machine to paint the page, short enough that a
// page that never paints does not keep the user waiting.
constexpr guint kHoldLimitMs = 1000;

}  // namespace

void Shell::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* w = static_cast<Window*>(data);
  if (event == WEBKIT_LOAD_FINISHED) {
    watch_first_paint(w);
    return;
  }
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  w->committed_uri = uri ? uri : "";
  ++w->document;
  w->painted = false;
  if (w->shell_.bridge_) w->shell_.bridge_->document_replaced(w->label());
}

void Shell::watch_first_paint(Window* w) {
  if (!asset_request_path(w->shell_.facts_.assets, w->committed_uri)) return;
  // One of the shell's pages: learn when it has been painted, so that a
  // navigation away from it may go on (see hold_navigation). The answer
  // leaves from the next frame's animation callback, before that frame's
  // paint; the engine takes the navigation's go-ahead only after the
  // frame, so the page is painted by then.
  struct Ask {
    Window* window;
    unsigned document;
  };
  webkit_web_view_call_async_javascript_function(
      w->view, "await new Promise(r => requestAnimationFrame(r));", -1, nullptr, kBridgeWorld, nullptr,
      nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Ask> ask(static_cast<Ask*>(data));
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value != nullptr) g_object_unref(value);
        if (error != nullptr) {
          g_error_free(error);  // the page is gone or never painted: the limit lets a held navigation go
          return;
        }
        if (ask->window->document != ask->document) return;
        ask->window->painted = true;
        release_held(ask->window);
      },
      new Ask{w, w->document});
}

// Every navigation of a window's web view is decided here, by the first
// part that takes it:
//   1. new_windows.cpp: a window whose place waits on its features loads
//      nothing yet, a click that opens a new window leaves the page in place;
//   2. links.cpp: an address not on the web never replaces the page;
//   3. files.cpp: no load of a local file replaces the page;
//   4. the hold: a navigation away from one of the shell's pages waits
//      until that page has been painted once.
// So a navigation that 1 to 3 stop is never held. Anything else goes on.
gboolean Shell::on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (new_windows_decide(view, decision, action) || links_decide(view, decision, action) ||
      refuse_local_file_load(decision, action)) {
    return TRUE;
  }
  return hold(static_cast<Window*>(data), decision, action) ? TRUE : FALSE;
}

// A navigation away from one of the shell's pages waits until that page has
// been painted once (see hold_navigation): one frame after its load has
// finished, and never longer than kHoldLimitMs.
bool Shell::hold(Window* w, WebKitPolicyDecision* decision, WebKitNavigationAction* action) {
  if (w->held != nullptr) return false;
  const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (target == nullptr || !hold_navigation(w->shell_.facts_.assets, w->committed_uri, target, w->painted)) {
    return false;
  }
  w->held = WEBKIT_POLICY_DECISION(g_object_ref(decision));
  // WebKit does not say which frame a navigation is for: a frame's load
  // held here would keep its page from finishing, so the hold is short.
  w->hold_limit = g_timeout_add(kHoldLimitMs, [](gpointer data) -> gboolean {
    auto* w = static_cast<Window*>(data);
    w->hold_limit = 0;
    release_held(w);
    return G_SOURCE_REMOVE;
  }, w);
  return true;
}

void Shell::release_held(Window* w) {
  if (w->held == nullptr) return;
  if (w->hold_limit != 0) {
    g_source_remove(w->hold_limit);
    w->hold_limit = 0;
  }
  if (w->closed) {
    g_object_unref(w->held);
    w->held = nullptr;
    return;
  }
  WebKitPolicyDecision* decision = w->held;
  w->held = nullptr;
  webkit_policy_decision_use(decision);
  g_object_unref(decision);
}

}  // namespace shell::gtk
