#include "files.hpp"

#include "behaviours.hpp"
#include "gtk_scripts.hpp"
#include "view.hpp"
#include "web_app/files.hpp"

namespace shell::gtk {

// What the guard of one web view reads beside the view's facts: it outlives
// the view.
struct DropGuard {
  const std::string* committed_uri;
};

namespace {

bool takes_drops(GtkWidget* view, gpointer data) {
  const auto* guard = static_cast<const DropGuard*>(data);
  return page_takes_drops(view_of(WEBKIT_WEB_VIEW(view)).facts.assets, *guard->committed_uri);
}

// On the shell's own pages a drag is refused before the engine sees it:
// the window answers "no drop here" to each position and refuses a drop
// all the same. Returning TRUE keeps WebKit's own handlers from running.
gboolean on_drag_motion(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer data) {
  if (takes_drops(view, data)) return FALSE;
  gdk_drag_status(context, GdkDragAction(0), time);
  return TRUE;
}

gboolean on_drag_drop(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer data) {
  if (takes_drops(view, data)) return FALSE;
  gtk_drag_finish(context, FALSE, FALSE, time);
  return TRUE;
}

}  // namespace

// A file dropped where the page does not take it makes WebKit load the
// file's address in the top-level frame, from pages that may show local
// files; the refusal stops it before anything is fetched, shown or
// downloaded.
bool refuse_local_file_load(WebKitPolicyDecision* decision, WebKitNavigationAction* action) {
  const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (target == nullptr || allows_top_level_load(target)) return false;
  webkit_policy_decision_ignore(decision);
  return true;
}

void guard_against_file_drops(WebKitWebView* view, const std::string& committed_uri, const char* world) {
  DropGuard* guard = &view_of(view).drop_guard.make(&committed_uri);
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), guard);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), guard);
  // What a drop of local files gives the page (scripts/drop_guard.js).
  const std::string script(scripts::kDropGuard);
  WebKitUserScript* guard_script =
      webkit_user_script_new_for_world(script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), guard_script);
  webkit_user_script_unref(guard_script);
}

}  // namespace shell::gtk
