// Requests for a new window (a link with target=_blank, window.open, a
// middle, Ctrl or Shift click on a link) and navigations of a window to an
// address that is not on the web (a same-window mailto: link, a script
// setting location to one). The core's new_window says where a new window
// goes: a window of the client (PageWindows), the user's default browser
// or mail program through GIO (launched without waiting for it), or
// nothing. Either way at most one per user action (a key or button pressed
// in the web view itself); a burst beyond it, and a window beyond the
// bound, are dropped and said once in a notice. A navigation off the web
// never replaces the page.
#include <chrono>
#include <optional>
#include <string>

#include "behaviours.hpp"
#include "start/clock.hpp"
#include "web_app/new_windows.hpp"
#include "view.hpp"

namespace shell::gtk {

struct Links {
  const Client* client = nullptr;
  // A window the engine made for a page whose place waits on its features
  // (read at ready-to-show): where it goes as a popup, and otherwise.
  std::optional<NewWindowAnswer> as_popup;
  std::optional<NewWindowAnswer> as_tab;
  // Of a window the engine made: whether for a link, and its opener's size.
  bool link = false;
  PixelSize opener_size;
};

namespace {

Links& state(WebKitWebView* view) { return *view_of(view).links; }

// Shows the notice of an open's answer, if it has one; whether it goes.
bool said(WebKitWebView* view, const view::OpenAnswer& answer) {
  if (!answer.notice.empty()) show_notice(view, NoticeKind::opens_dropped, std::string(answer.notice), {});
  return answer.go;
}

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

// Whether something may go out of `view` now: one per user action; the
// first drop after an open is said (the web view's rules).
bool may_open(WebKitWebView* view) {
  return said(view, view_of(view).rules.may_open(monotonic_now()));
}

void open_outside(WebKitWebView* view, const std::string& address) {
  if (may_open(view)) launch_outside(view, address);
}

// Carries out the core's answer for a window `view`'s page asked for. The
// web view of a window of the client, or nothing. `address`: what that
// window loads itself (empty: what the engine asked for, in a web view it
// made).
WebKitWebView* carry_out(WebKitWebView* view, const NewWindowAnswer& answer, const std::string& address) {
  using Place = NewWindowAnswer::Place;
  if (answer.place == Place::browser) open_outside(view, answer.address);
  if (answer.place == Place::nothing) said(view, view_of(view).rules.window_dropped(answer.said));
  if (answer.place != Place::client_window || !may_open(view)) return nullptr;
  return state(view).client->windows->open(view, address);
}

Initiator initiator_of(WebKitNavigationAction* action) {
  return webkit_navigation_action_is_user_gesture(action) ? Initiator::user : Initiator::script;
}

NewWindowRequest request_of(WebKitWebView* view, const char* address, bool keeps_opener, bool popup,
                            Initiator initiator) {
  const char* opener = webkit_web_view_get_uri(view);
  return NewWindowRequest{.address = address != nullptr ? address : "",
                          .opener = opener != nullptr ? opener : "",
                          .keeps_opener = keeps_opener,
                          .popup = popup,
                          .initiator = initiator};
}

GtkWidget* as_widget(WebKitWebView* view) { return view != nullptr ? GTK_WIDGET(view) : nullptr; }

// The engine asks for a web view for a page's new window. Whether it is a
// popup (features given) shows only at ready-to-show; where that decides,
// a window of the client is made and the choice waits until then.
GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  // A link has no opener unless it asks (rel=opener), which the engine does
  // not say: taken as none.
  const bool link = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  const Client& client = *state(view).client;
  const std::size_t open = client.windows->open_count();
  const Initiator initiator = initiator_of(action);
  NewWindowAnswer as_popup = new_window(request_of(view, uri, !link, true, initiator), client.web_app, open);
  NewWindowAnswer as_tab = new_window(request_of(view, uri, !link, false, initiator), client.web_app, open);
  // Beyond the bound on windows the request is dropped, popup or not.
  const bool settled = as_popup == as_tab || as_popup.place != NewWindowAnswer::Place::client_window;
  WebKitWebView* opened = carry_out(view, as_popup, {});
  if (opened == nullptr) return nullptr;
  Links& made = state(opened);
  made.link = link;
  gtk_window_get_size(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view))), &made.opener_size.width,
                      &made.opener_size.height);
  if (!settled) {
    // The client's window or the browser: a user action's open either way.
    made.as_popup = std::move(as_popup);
    made.as_tab = std::move(as_tab);
  }
  return as_widget(opened);
}

// What the page's features asked for. The engine gives a window without a
// size its opener's, and one without a place 0, 0; a link gives none.
RequestedGeometry requested_geometry(WebKitWebView* view) {
  const Links& links = state(view);
  RequestedGeometry requested;
  if (links.link) return requested;
  GdkRectangle at{};
  webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &at);
  if (at.x != 0 || at.y != 0) {
    requested.x = at.x;
    requested.y = at.y;
  }
  if (at.width != links.opener_size.width || at.height != links.opener_size.height) {
    if (at.width > 0) requested.width = at.width;
    if (at.height > 0) requested.height = at.height;
  }
  return requested;
}

// Settles where a window the engine made for a page goes, when that waited
// on its features (a size or a place make it a popup). Whether it stays a
// window of the client; if not, it is closed.
bool settle(WebKitWebView* view) {
  Links& links = state(view);
  if (!links.as_popup) return true;
  const RequestedGeometry requested = requested_geometry(view);
  const bool popup = requested.width || requested.height || requested.x;
  const NewWindowAnswer answer = popup ? *links.as_popup : *links.as_tab;
  links.as_popup.reset();
  links.as_tab.reset();
  if (answer.place == NewWindowAnswer::Place::client_window) return true;
  // The browser's, then: the user action was taken for this window.
  if (answer.place == NewWindowAnswer::Place::browser) launch_outside(view, answer.address);
  gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(view)));
  return false;
}

void on_ready_to_show(WebKitWebView* view, gpointer) {
  if (settle(view)) state(view).client->windows->show(view, requested_geometry(view));
}

ClickButton button_of(WebKitNavigationAction* action) {
  switch (webkit_navigation_action_get_mouse_button(action)) {
    case 1:
      return ClickButton::primary;
    case 2:
      return ClickButton::middle;
    case 3:
      return ClickButton::secondary;
    default:
      return ClickButton::none;
  }
}

// A middle, Ctrl or Shift click on a link that loads in the window opens
// it as target=_blank would, and leaves the page in place.
bool opens_elsewhere(WebKitWebView* view, WebKitNavigationAction* action, const char* uri) {
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) return false;
  const guint modifiers = webkit_navigation_action_get_modifiers(action);
  if (!click_opens_new_window(button_of(action), (modifiers & GDK_CONTROL_MASK) != 0,
                              (modifiers & GDK_SHIFT_MASK) != 0)) {
    return false;
  }
  const Client& client = *state(view).client;
  const NewWindowRequest request = request_of(view, uri, false, false, initiator_of(action));
  const NewWindowAnswer answer = new_window(request, client.web_app, client.windows->open_count());
  if (WebKitWebView* opened = carry_out(view, answer, answer.address)) client.windows->show(opened, {});
  return true;
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  // A window whose place waits on its features loads nothing before then.
  if (!settle(view)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (opens_elsewhere(view, action, uri)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  const WindowNavigation navigation =
      window_navigation(uri != nullptr ? uri : "", initiator_of(action), state(view).client->assets.scheme);
  if (navigation.verdict == WindowNavigation::Verdict::load) return FALSE;
  if (webkit_navigation_action_is_redirect(action)) redirected_off_web(view);
  webkit_policy_decision_ignore(decision);
  if (navigation.verdict == WindowNavigation::Verdict::open_outside) open_outside(view, navigation.address);
  return TRUE;
}

}  // namespace

void count_user_actions(WebKitWebView* view) {
  // Counted before the view hands the event to the page (whose answer may
  // ask for an open or a download): these handlers run before the view's
  // own, and after the shell's own keys' (keys.cpp, connected earlier,
  // where the order of the view's key handlers is written), which keep
  // what they take (a key on the shell's own pages, the mouse's back and
  // forward buttons) from the page and from this count.
  // A key the page did not take comes here twice: the web view's rules
  // (the core's PressCount) say which presses are actions of their own. A double click's
  // GDK_2BUTTON_PRESS is no press of its own (each of its presses came
  // before it as GDK_BUTTON_PRESS).
  auto pressed = +[](GtkWidget* widget, GdkEvent* event, gpointer) -> gboolean {
    std::optional<Press> press;
    if (event->type == GDK_KEY_PRESS) {
      press = Press{Press::Device::key, event->key.time, event->key.hardware_keycode};
    } else if (event->type == GDK_BUTTON_PRESS) {
      press = Press{Press::Device::button, event->button.time, event->button.button};
    }
    auto* view = WEBKIT_WEB_VIEW(widget);
    // A user action: one open, and one download of its page unasked.
    if (press && view_of(view).rules.pressed(*press, monotonic_now())) download_user_action(view);
    return FALSE;
  };
  g_signal_connect(view, "button-press-event", G_CALLBACK(pressed), nullptr);
  g_signal_connect(view, "key-press-event", G_CALLBACK(pressed), nullptr);
}

void handle_links(const Client& client, WebKitWebView* view) {
  Links* links = &view_of(view).links.make();
  links->client = &client;
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "ready-to-show", G_CALLBACK(on_ready_to_show), nullptr);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

}  // namespace shell::gtk
