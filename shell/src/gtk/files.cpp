#include "files.hpp"

#include "gtk_scripts.hpp"
#include "view.hpp"
#include "web_app/files.hpp"

namespace shell::gtk {

// What the guard of one web view reads: both outlive the view.
struct DropGuard {
  const AssetOrigin* assets;
  const std::string* committed_uri;
};

namespace {

bool takes_drops(gpointer data) {
  const auto* guard = static_cast<const DropGuard*>(data);
  return page_takes_drops(*guard->assets, *guard->committed_uri);
}

// On the shell's own pages a drag is refused before the engine sees it:
// the window answers "no drop here" to each position and refuses a drop
// all the same. Returning TRUE keeps WebKit's own handlers from running.
gboolean on_drag_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer data) {
  if (takes_drops(data)) return FALSE;
  gdk_drag_status(context, GdkDragAction(0), time);
  return TRUE;
}

gboolean on_drag_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer data) {
  if (takes_drops(data)) return FALSE;
  gtk_drag_finish(context, FALSE, FALSE, time);
  return TRUE;
}

// A file dropped where the page does not take it makes WebKit load the
// file's address in the top-level frame, from pages that may show local
// files; the refusal stops it before anything is fetched, shown or
// downloaded.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (target == nullptr || allows_top_level_load(target)) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

void guard_against_file_drops(WebKitWebView* view, const AssetOrigin& assets, const std::string& committed_uri,
                              const char* world) {
  DropGuard* guard = &view_of(view).drop_guard.make(&assets, &committed_uri);
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), guard);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), guard);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  // What a drop of local files gives the page (scripts/drop_guard.js).
  const std::string script(scripts::kDropGuard);
  WebKitUserScript* guard_script =
      webkit_user_script_new_for_world(script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), guard_script);
  webkit_user_script_unref(guard_script);
}

}  // namespace shell::gtk
