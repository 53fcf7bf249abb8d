// Requests for a new window (a link with target=_blank, window.open) never
// open a second window in the client, and a navigation of the window to an
// address that is not on the web (a same-window mailto: link, a script
// setting location to one) never replaces its page. Web and mail addresses
// asked for by a user action go to the user's default browser or mail
// program through GIO, launched without waiting for it, and at most one per
// user action (a key or button pressed in the web view itself); a burst
// beyond it is dropped and said once in a notice.
// Everything else is ignored.
#include <chrono>
#include <optional>
#include <string>

#include "behaviours.hpp"
#include "shell/new_windows.hpp"

namespace shell::gtk {
namespace {

struct Links {
  const Client* client = nullptr;
  ExternalOpens opens;
};

std::chrono::milliseconds now() { return std::chrono::milliseconds(g_get_monotonic_time() / 1000); }

Links& state(WebKitWebView* view) { return *static_cast<Links*>(g_object_get_data(G_OBJECT(view), "shell-links")); }

void open_outside(WebKitWebView* view, const std::string& address) {
  Links& links = state(view);
  switch (links.opens.ask(now())) {
    case OpenVerdict::drop:
      return;
    case OpenVerdict::drop_and_say:
      show_notice(view, NoticeKind::opens_dropped, std::string(kOpensDroppedText), {});
      return;
    case OpenVerdict::open:
      break;
  }
  GdkAppLaunchContext* launch = gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(view)));
  g_app_info_launch_default_for_uri_async(
      address.c_str(), G_APP_LAUNCH_CONTEXT(launch), nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
          g_warning("cannot open %s in the default application: %s", static_cast<char*>(data), error->message);
          g_error_free(error);
        }
        g_free(data);
      },
      g_strdup(address.c_str()));
  g_object_unref(launch);
}

Initiator initiator_of(WebKitNavigationAction* action) {
  return webkit_navigation_action_is_user_gesture(action) ? Initiator::user : Initiator::script;
}

GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  std::optional<std::string> address = browser_address(uri != nullptr ? uri : "", initiator_of(action));
  if (address) open_outside(view, *address);
  return nullptr;
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const WindowNavigation navigation =
      window_navigation(uri != nullptr ? uri : "", initiator_of(action), state(view).client->assets.scheme);
  if (navigation.verdict == WindowNavigation::Verdict::load) return FALSE;
  if (webkit_navigation_action_is_redirect(action)) redirected_off_web(view);
  webkit_policy_decision_ignore(decision);
  if (navigation.verdict == WindowNavigation::Verdict::open_outside) open_outside(view, navigation.address);
  return TRUE;
}

void new_action(WebKitWebView* view) {
  state(view).opens.user_action(now());
  download_user_action(view);
}

}  // namespace

void count_user_actions(WebKitWebView* view) {
  // Counted before the view hands the event to the page (whose answer may
  // ask for an open or a download): these handlers run before the view's
  // own, and after the shell's own keys' (connected earlier), which keep
  // what they take (Ctrl+F, F5) from the page and from this count.
  auto pressed = +[](GtkWidget* widget, GdkEvent* event, gpointer) -> gboolean {
    // A second or third press of a double or triple click comes again as
    // its own event: the press is counted once.
    if (event->type == GDK_BUTTON_PRESS || event->type == GDK_KEY_PRESS) new_action(WEBKIT_WEB_VIEW(widget));
    return FALSE;
  };
  g_signal_connect(view, "button-press-event", G_CALLBACK(pressed), nullptr);
  g_signal_connect(view, "key-press-event", G_CALLBACK(pressed), nullptr);
}

void handle_links(const Client& client, WebKitWebView* view) {
  auto* links = new Links;
  links->client = &client;
  g_object_set_data_full(G_OBJECT(view), "shell-links", links, [](gpointer p) { delete static_cast<Links*>(p); });
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

}  // namespace shell::gtk
