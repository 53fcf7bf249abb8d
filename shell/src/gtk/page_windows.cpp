// The windows pages open for themselves (a sign-in popup, the web
// application's page opened with target=_blank or a middle click): windows
// of the client in the main window's session, their web views related to
// their openers' (so window.opener and postMessage work both ways), with the
// same behaviours as every web view (attach). Each is titled with its page's
// title and closes on window.close(); the bridge admits nothing from it, its
// label being none of the definition's. When the window it opened for turns
// out to be a download, the empty window closes again. Links.cpp decides when
// one opens, from the core's new_window.
#include <memory>
#include <string>
#include <utility>

#include "shell.hpp"
#include "web_app/new_windows.hpp"
#include "web_app/window_rules.hpp"

namespace shell::gtk {

namespace {

void on_title(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto* w = static_cast<Window*>(data);
  const char* title = webkit_web_view_get_title(view);
  if (title != nullptr && *title != '\0') gtk_window_set_title(w->window, title);
}

// window.close() from its page.
void on_close(WebKitWebView*, gpointer data) {
  auto* w = static_cast<Window*>(data);
  if (!w->closed) gtk_widget_destroy(GTK_WIDGET(w->window));
}

}  // namespace

Window* Shell::of_view(WebKitWebView* view) const {
  for (const auto& w : windows_) {
    if (!w->closed && w->view == view) return w.get();
  }
  return nullptr;
}

WebKitWebView* Shell::open(WebKitWebView* opener_view, const std::string& address) {
  Window* opener = of_view(opener_view);
  if (opener == nullptr) return nullptr;
  // Defined as its opener, by the core's rule for a page's window.
  auto spec = std::make_unique<const WindowSpec>(page_window_spec(opener->spec_, ++page_windows_made_));
  Window* w = build_window(std::make_unique<Window>(*this, std::move(spec)), opener_view);
  gtk_window_set_title(w->window, client_.product_name.c_str());
  w->opener = opener_view;
  g_object_add_weak_pointer(G_OBJECT(opener_view), reinterpret_cast<gpointer*>(&w->opener));
  g_signal_connect(w->view, "notify::title", G_CALLBACK(on_title), w);
  g_signal_connect(w->view, "close", G_CALLBACK(on_close), w);
  g_signal_connect(w->window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* page = static_cast<Window*>(data);
                     if (page->opener != nullptr) {
                       g_object_remove_weak_pointer(G_OBJECT(page->opener), reinterpret_cast<gpointer*>(&page->opener));
                       page->opener = nullptr;
                     }
                   }),
                   w);
  if (!address.empty()) webkit_web_view_load_uri(w->view, address.c_str());
  return w->view;
}

void Shell::show(WebKitWebView* view, const RequestedGeometry& requested) {
  Window* w = of_view(view);
  if (w == nullptr || gtk_widget_get_visible(GTK_WIDGET(w->window))) return;
  const Window* opener = w->opener != nullptr ? of_view(w->opener) : nullptr;
  PixelRect over{0, 0, static_cast<int>(w->spec_.width), static_cast<int>(w->spec_.height)};
  if (opener != nullptr) {
    gtk_window_get_position(opener->window, &over.x, &over.y);
    gtk_window_get_size(opener->window, &over.width, &over.height);
  }
  std::size_t primary = 0;
  const std::vector<MonitorArea> monitors = monitor_areas(primary);
  if (!monitors.empty()) {
    const PixelPoint centre{over.x + over.width / 2, over.y + over.height / 2};
    const Placement place = new_window_placement(requested, over, monitors[monitor_holding(centre, monitors, primary)]);
    gtk_window_set_default_size(w->window, place.inner.width, place.inner.height);
    if (place.origin && !on_wayland(w->window)) gtk_window_move(w->window, place.origin->x, place.origin->y);
  }
  gtk_widget_show(GTK_WIDGET(w->window));
}

std::size_t Shell::open_count() const {
  std::size_t open = 0;
  for (const auto& w : windows_) open += !w->closed && w->opened_by_page() ? 1 : 0;
  return open;
}

WebKitWebView* Shell::download_started(WebKitWebView* view) {
  Window* w = of_view(view);
  if (w == nullptr || !download_empties_window(w->opened_by_page(), w->committed_uri)) return view;
  // Closed once the engine is done with the navigation that became the
  // download; the download goes on without it.
  g_idle_add(
      [](gpointer data) {
        auto* page = static_cast<Window*>(data);
        if (!page->closed) gtk_widget_destroy(GTK_WIDGET(page->window));
        return G_SOURCE_REMOVE;
      },
      w);
  return w->opener != nullptr ? w->opener : view;
}

}  // namespace shell::gtk
