/*
 * Wires one web view to its behaviours, then nests it in an overlay and two bars, handing back the
 * outermost widget.
 */
#include "behaviours.hpp"
#include "view.hpp"

namespace shell::gtk {

GtkWidget* attach(const Facts& facts, GtkWindow* window, WebKitWebView* view) {
  // Runs before the handlers, which are not passed the facts themselves.
  View& state = make_view(facts, view);
  handle_keys(view);
  handle_loads(view);
  handle_permissions(window, view);
  handle_context_menu(view);
  handle_renderer(view);
  handle_notifications(view);
  handle_spelling(view);
  handle_paste(view);
  handle_leaving(view);
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view));
  state.overlay = overlay;
  handle_new_windows(view);
  gtk_widget_show(overlay);
  GtkWidget* holder = add_origin_bar(view, add_find_bar(view, overlay));
  return holder;
}

}  // namespace shell::gtk
