#include "behaviours.hpp"
#include "view.hpp"

namespace shell::gtk {

GtkWidget* attach(const Client& client, GtkWindow* window, WebKitWebView* view) {
  View& state = make_view(client, view);
  handle_keys(client, view);  // first: the order of the view's key handlers is written there
  handle_loads(view);
  handle_permissions(client, window, view);
  handle_context_menu(view);
  handle_renderer(view);
  handle_notifications(client, view);
  handle_spelling(view);
  handle_paste(view);
  handle_leaving(client, view);
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view));
  state.overlay = overlay;
  handle_links(client, view);
  gtk_widget_show(overlay);
  GtkWidget* holder = add_origin_bar(client, view, add_find_bar(view, overlay));
  count_user_actions(view);  // last: after the shell's own keys
  return holder;
}

}  // namespace shell::gtk
