// The floor of the launch benchmark: the least a GTK 3 + WebKitGTK 4.1
// program does to show a web page. One window, one web view with the
// engine's default context and settings, straight at the web application's
// address. The client is measured against this.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const char* address = argc > 1 ? argv[1] : "http://localhost:3001/";

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 840);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address);
  gtk_widget_show_all(window);

  gtk_main();
  return 0;
}
