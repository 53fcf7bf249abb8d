// The floor for the launch benchmarks: the least a program can do to show
// the web application with WebKitGTK: one window, one web view opened
// straight at the address, nothing else. Closing the window ends it.
//   floor-webkitgtk [address]   (default http://localhost:3001)
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) return 101;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 840);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argc > 1 ? argv[1] : "http://localhost:3001");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
