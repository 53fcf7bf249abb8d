// Addresses sent outside: to the user's default browser or mail program
// through GIO (launched without waiting for it), for a new window the core
// sends there (new_windows.cpp) and for a navigation of a window to an
// address that is not on the web (a same-window mailto: link, a script
// setting location to one), which never replaces the page. What goes out
// of a web view, and the windows its pages open, go at most one per user
// action (a key or button pressed in the web view itself); a burst beyond
// it, and a window beyond the bound, are dropped and said once in a notice
// (the web view's rules decide).
#include <chrono>
#include <optional>
#include <string>

#include "behaviours.hpp"
#include "start/clock.hpp"
#include "web_app/new_windows.hpp"
#include "view.hpp"

namespace shell::gtk {
namespace {

// Shows the notice of an open's answer, if it has one; whether it goes.
bool said(WebKitWebView* view, const view::OpenAnswer& answer) {
  if (!answer.notice.empty()) show_notice(view, NoticeKind::opens_dropped, std::string(answer.notice), {});
  return answer.go;
}

}  // namespace

void launch_outside(WebKitWebView* view, const std::string& address) {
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

bool may_open(WebKitWebView* view) { return said(view, view_of(view).rules.may_open(monotonic_now())); }

void open_outside(WebKitWebView* view, const std::string& address) {
  if (may_open(view)) launch_outside(view, address);
}

void refuse_window(WebKitWebView* view, bool said_by_rule) {
  said(view, view_of(view).rules.window_dropped(said_by_rule));
}

Initiator initiator_of(WebKitNavigationAction* action) {
  return webkit_navigation_action_is_user_gesture(action) ? Initiator::user : Initiator::script;
}

bool links_decide(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitNavigationAction* action) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const WindowNavigation navigation =
      window_navigation(uri != nullptr ? uri : "", initiator_of(action), view_of(view).facts.assets.scheme);
  if (navigation.verdict == WindowNavigation::Verdict::load) return false;
  if (webkit_navigation_action_is_redirect(action)) redirected_off_web(view);
  webkit_policy_decision_ignore(decision);
  if (navigation.verdict == WindowNavigation::Verdict::open_outside) open_outside(view, navigation.address);
  return true;
}

// A key the page did not take comes here twice: the web view's rules (the
// core's PressCount) say which presses are actions of their own. A double
// click's GDK_2BUTTON_PRESS is no press of its own (each of its presses
// came before it as GDK_BUTTON_PRESS).
void count_user_action(WebKitWebView* view, const GdkEvent* event) {
  std::optional<Press> press;
  if (event->type == GDK_KEY_PRESS) {
    press = Press{Press::Device::key, event->key.time, event->key.hardware_keycode};
  } else if (event->type == GDK_BUTTON_PRESS) {
    press = Press{Press::Device::button, event->button.time, event->button.button};
  }
  // A user action: one open, and one download of its page unasked.
  if (press && view_of(view).rules.pressed(*press, monotonic_now())) download_user_action(view);
}

}  // namespace shell::gtk
