// Requests for a new window (a link with target=_blank, window.open) never
// open a second window in the client: web and mail addresses go to the
// user's default browser or mail program through GIO; every other address
// is ignored, and so is a request no user action started.
#include <optional>
#include <string>

#include "behaviours.hpp"
#include "shell/new_windows.hpp"

namespace shell::gtk {
namespace {

GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  const Initiator initiator = webkit_navigation_action_is_user_gesture(action) ? Initiator::user : Initiator::script;
  std::optional<std::string> address = browser_address(uri != nullptr ? uri : "", initiator);
  if (!address) return nullptr;
  GdkAppLaunchContext* launch = gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(view)));
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(address->c_str(), G_APP_LAUNCH_CONTEXT(launch), &error)) {
    g_warning("cannot open %s in the default application: %s", address->c_str(), error->message);
    g_error_free(error);
  }
  g_object_unref(launch);
  return nullptr;
}

}  // namespace

void handle_new_windows(WebKitWebView* view) { g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr); }

}  // namespace shell::gtk
