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

struct Navigations {
  std::string committed_uri;  // the web view's address at its last commit
  unsigned document = 0;      // counts commits, so that a late answer finds its document
  bool painted = false;       // the committed document has been painted once
  // A navigation away from one of the shell's pages, held until that page
  // has been painted once, and the limit's timer.
  WebKitPolicyDecision* held = nullptr;
  guint hold_limit = 0;
};

namespace {

// Long enough for a loaded machine to paint the page, short enough that a
// page that never paints does not keep the user waiting.
constexpr guint kHoldLimitMs = 1000;

}  // namespace

const std::string& Window::committed_uri() const { return navigations_->committed_uri; }

void Shell::keep_navigations(Window* w) { w->navigations().make(); }

void Shell::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* w = static_cast<Window*>(data);
  if (event == WEBKIT_LOAD_FINISHED) {
    watch_first_paint(w);
    return;
  }
  if (event != WEBKIT_LOAD_COMMITTED) return;
  Navigations& kept = *w->navigations();
  const char* uri = webkit_web_view_get_uri(view);
  kept.committed_uri = uri ? uri : "";
  ++kept.document;
  kept.painted = false;
  Shell& shell = w->shell();
  if (shell.bridge_) shell.bridge_->document_replaced(w->label());
}

void Shell::watch_first_paint(Window* w) {
  if (!asset_request_path(w->shell().facts_.assets, w->committed_uri())) return;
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
      w->view(), "await new Promise(r => requestAnimationFrame(r));", -1, nullptr, kBridgeWorld, nullptr,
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
        Navigations& kept = *ask->window->navigations();
        if (kept.document != ask->document) return;
        kept.painted = true;
        release_held(ask->window);
      },
      new Ask{w, w->navigations()->document});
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
  Navigations& kept = *w->navigations();
  if (kept.held != nullptr) return false;
  const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (target == nullptr || !hold_navigation(w->shell().facts_.assets, kept.committed_uri, target, kept.painted)) {
    return false;
  }
  kept.held = WEBKIT_POLICY_DECISION(g_object_ref(decision));
  // WebKit does not say which frame a navigation is for: a frame's load
  // held here would keep its page from finishing, so the hold is short.
  kept.hold_limit = g_timeout_add(kHoldLimitMs, [](gpointer data) -> gboolean {
    auto* w = static_cast<Window*>(data);
    w->navigations()->hold_limit = 0;
    release_held(w);
    return G_SOURCE_REMOVE;
  }, w);
  return true;
}

void Shell::release_held(Window* w) {
  Navigations& kept = *w->navigations();
  if (kept.held == nullptr) return;
  if (kept.hold_limit != 0) {
    g_source_remove(kept.hold_limit);
    kept.hold_limit = 0;
  }
  if (w->closed()) {
    g_object_unref(kept.held);
    kept.held = nullptr;
    return;
  }
  WebKitPolicyDecision* decision = kept.held;
  kept.held = nullptr;
  webkit_policy_decision_use(decision);
  g_object_unref(decision);
}

}  // namespace shell::gtk
