// The windows pages open for themselves (a sign-in popup, the web
// application's page opened with target=_blank, window.open, a middle, Ctrl
// or Shift click on a link). The core's new_window says where each goes: a
// window of the client, the user's browser (links.cpp sends it there) or
// nothing. A window of the client is in the main window's session, its web
// view related to its opener's (so window.opener and postMessage work both
// ways), with the same behaviours as every web view (attach). Each is
// titled with its page's title and closes on window.close(); the bridge
// admits nothing from it, its label being none of the definition's. When
// the window it opened for turns out to be a download, the empty window
// closes again.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "shell.hpp"
#include "view.hpp"
#include "web_app/new_windows.hpp"
#include "web_app/window_rules.hpp"

namespace shell::gtk {

// Of a window the engine made for a page.
struct NewWindow {
  // Where it goes as a popup, and otherwise, while that waits on its
  // features (read at ready-to-show).
  std::optional<NewWindowAnswer> as_popup;
  std::optional<NewWindowAnswer> as_tab;
  bool link = false;      // whether it opened for a link
  PixelSize opener_size;  // its opener's
};

namespace {

NewWindow& state(WebKitWebView* view) { return *view_of(view).new_window; }

// Carries out the core's answer for a window `view`'s page asked for. The
// web view of a window of the client, or nothing. `address`: what that
// window loads itself (empty: what the engine asked for, in a web view it
// made).
WebKitWebView* carry_out(WebKitWebView* view, const NewWindowAnswer& answer, const std::string& address) {
  using Place = NewWindowAnswer::Place;
  if (answer.place == Place::browser) open_outside(view, answer.address);
  if (answer.place == Place::nothing) refuse_window(view, answer.said);
  if (answer.place != Place::client_window || !may_open(view)) return nullptr;
  return view_of(view).facts.windows->open(view, address);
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
  const Facts& facts = view_of(view).facts;
  const std::size_t open = facts.windows->open_count();
  const Initiator initiator = initiator_of(action);
  NewWindowAnswer as_popup = new_window(request_of(view, uri, !link, true, initiator), facts.web_app, open);
  NewWindowAnswer as_tab = new_window(request_of(view, uri, !link, false, initiator), facts.web_app, open);
  // Beyond the bound on windows the request is dropped, popup or not.
  const bool settled = as_popup == as_tab || as_popup.place != NewWindowAnswer::Place::client_window;
  WebKitWebView* opened = carry_out(view, as_popup, {});
  if (opened == nullptr) return nullptr;
  NewWindow& made = state(opened);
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
  const NewWindow& made = state(view);
  RequestedGeometry requested;
  if (made.link) return requested;
  GdkRectangle at{};
  webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &at);
  if (at.x != 0 || at.y != 0) {
    requested.x = at.x;
    requested.y = at.y;
  }
  if (at.width != made.opener_size.width || at.height != made.opener_size.height) {
    if (at.width > 0) requested.width = at.width;
    if (at.height > 0) requested.height = at.height;
  }
  return requested;
}

// Settles where a window the engine made for a page goes, when that waited
// on its features (a size or a place make it a popup). Whether it stays a
// window of the client; if not, it is closed.
bool settle(WebKitWebView* view) {
  NewWindow& made = state(view);
  if (!made.as_popup) return true;
  const RequestedGeometry requested = requested_geometry(view);
  const bool popup = requested.width || requested.height || requested.x;
  const NewWindowAnswer answer = popup ? *made.as_popup : *made.as_tab;
  made.as_popup.reset();
  made.as_tab.reset();
  if (answer.place == NewWindowAnswer::Place::client_window) return true;
  // The browser's, then: the user action was taken for this window.
  if (answer.place == NewWindowAnswer::Place::browser) launch_outside(view, answer.address);
  gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(view)));
  return false;
}

void on_ready_to_show(WebKitWebView* view, gpointer) {
  if (settle(view)) view_of(view).facts.windows->show(view, requested_geometry(view));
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
  const Facts& facts = view_of(view).facts;
  const NewWindowRequest request = request_of(view, uri, false, false, initiator_of(action));
  const NewWindowAnswer answer = new_window(request, facts.web_app, facts.windows->open_count());
  if (WebKitWebView* opened = carry_out(view, answer, answer.address)) facts.windows->show(opened, {});
  return true;
}


void on_title(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto* w = static_cast<Window*>(data);
  const char* title = webkit_web_view_get_title(view);
  if (title != nullptr && *title != '\0') gtk_window_set_title(w->window(), title);
}

// window.close() from its page.
void on_close(WebKitWebView*, gpointer data) {
  auto* w = static_cast<Window*>(data);
  if (!w->closed()) gtk_widget_destroy(GTK_WIDGET(w->window()));
}

}  // namespace

bool new_windows_decide(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitNavigationAction* action) {
  // A window whose place waits on its features loads nothing before then.
  if (!settle(view)) {
    webkit_policy_decision_ignore(decision);
    return true;
  }
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!opens_elsewhere(view, action, uri)) return false;
  webkit_policy_decision_ignore(decision);
  return true;
}

void handle_new_windows(WebKitWebView* view) {
  view_of(view).new_window.make();
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "ready-to-show", G_CALLBACK(on_ready_to_show), nullptr);
}

Window* Shell::of_view(WebKitWebView* view) const {
  for (const auto& w : windows_) {
    if (!w->closed() && w->view() == view) return w.get();
  }
  return nullptr;
}

void Window::follow_opener(WebKitWebView* opener) {
  opener_ = opener;
  g_object_add_weak_pointer(G_OBJECT(opener), reinterpret_cast<gpointer*>(&opener_));
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
    auto* page = static_cast<Window*>(data);
    if (page->opener_ == nullptr) return;
    g_object_remove_weak_pointer(G_OBJECT(page->opener_), reinterpret_cast<gpointer*>(&page->opener_));
    page->opener_ = nullptr;
  }), this);
}

WebKitWebView* Shell::open(WebKitWebView* opener_view, const std::string& address) {
  Window* opener = of_view(opener_view);
  if (opener == nullptr) return nullptr;
  // Defined as its opener, by the core's rule for a page's window.
  auto spec = std::make_unique<const WindowSpec>(page_window_spec(opener->spec(), ++page_windows_made_));
  Window* w = build_window(std::make_unique<Window>(*this, std::move(spec)), opener_view);
  gtk_window_set_title(w->window(), facts_.product_name.c_str());
  w->follow_opener(opener_view);
  g_signal_connect(w->view(), "notify::title", G_CALLBACK(on_title), w);
  g_signal_connect(w->view(), "close", G_CALLBACK(on_close), w);
  if (!address.empty()) webkit_web_view_load_uri(w->view(), address.c_str());
  return w->view();
}

void Shell::show(WebKitWebView* view, const RequestedGeometry& requested) {
  Window* w = of_view(view);
  if (w == nullptr || gtk_widget_get_visible(GTK_WIDGET(w->window()))) return;
  const Window* opener = w->opener() != nullptr ? of_view(w->opener()) : nullptr;
  PixelRect over{0, 0, static_cast<int>(w->spec().width), static_cast<int>(w->spec().height)};
  if (opener != nullptr) {
    gtk_window_get_position(opener->window(), &over.x, &over.y);
    gtk_window_get_size(opener->window(), &over.width, &over.height);
  }
  std::size_t primary = 0;
  const std::vector<MonitorArea> monitors = monitor_areas(primary);
  if (!monitors.empty()) {
    const PixelPoint centre{over.x + over.width / 2, over.y + over.height / 2};
    const Placement place = new_window_placement(requested, over, monitors[monitor_holding(centre, monitors, primary)]);
    gtk_window_set_default_size(w->window(), place.inner.width, place.inner.height);
    if (place.origin && !on_wayland(w->window())) gtk_window_move(w->window(), place.origin->x, place.origin->y);
  }
  gtk_widget_show(GTK_WIDGET(w->window()));
}

std::size_t Shell::open_count() const {
  std::size_t open = 0;
  for (const auto& w : windows_) open += !w->closed() && w->opened_by_page() ? 1 : 0;
  return open;
}

WebKitWebView* Shell::download_started(WebKitWebView* view) {
  Window* w = of_view(view);
  if (w == nullptr || !download_empties_window(w->opened_by_page(), w->committed_uri())) return view;
  // Closed once the engine is done with the navigation that became the
  // download; the download goes on without it.
  g_idle_add(
      [](gpointer data) {
        auto* page = static_cast<Window*>(data);
        if (!page->closed()) gtk_widget_destroy(GTK_WIDGET(page->window()));
        return G_SOURCE_REMOVE;
      },
      w);
  return w->opener() != nullptr ? w->opener() : view;
}

}  // namespace shell::gtk
