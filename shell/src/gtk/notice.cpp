// A short notice over the bottom of a window, for things the user should
// know but need not answer (a finished download). It goes by itself after a
// while or with its close button.
#include "behaviours.hpp"

namespace shell::gtk {
namespace {

constexpr guint kNoticeSeconds = 15;
constexpr const char* kNoticeStyle =
    ".shell-notice{background:#123152;color:#ffffff;border-radius:6px;padding:6px 6px 6px 14px}"
    ".shell-notice button{color:#ffffff}";

void install_style() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, kNoticeStyle, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

}  // namespace

void show_notice(WebKitWebView* view, const char* text, const char* button, const char* uri) {
  auto* overlay = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(view), "shell-overlay"));
  if (overlay == nullptr) return;
  install_style();
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_style_context_add_class(gtk_widget_get_style_context(box), "shell-notice");
  gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(box, GTK_ALIGN_END);
  gtk_widget_set_margin_bottom(box, 16);
  GtkWidget* label = gtk_label_new(text);
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 80);
  gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
  if (button != nullptr && uri != nullptr) {
    GtkWidget* open = gtk_button_new_with_label(button);
    gtk_button_set_relief(GTK_BUTTON(open), GTK_RELIEF_NONE);
    g_object_set_data_full(G_OBJECT(open), "shell-uri", g_strdup(uri), g_free);
    g_signal_connect(open, "clicked", G_CALLBACK(+[](GtkButton* b, gpointer) {
                       auto* target = static_cast<const char*>(g_object_get_data(G_OBJECT(b), "shell-uri"));
                       g_app_info_launch_default_for_uri(target, nullptr, nullptr);
                     }),
                     nullptr);
    gtk_box_pack_start(GTK_BOX(box), open, FALSE, FALSE, 0);
  }
  GtkWidget* close = gtk_button_new_from_icon_name("window-close-symbolic", GTK_ICON_SIZE_BUTTON);
  gtk_button_set_relief(GTK_BUTTON(close), GTK_RELIEF_NONE);
  g_signal_connect_swapped(close, "clicked", G_CALLBACK(gtk_widget_destroy), box);
  gtk_box_pack_start(GTK_BOX(box), close, FALSE, FALSE, 0);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), box);
  gtk_widget_show_all(box);
  // The timer holds a weak reference: the notice may be closed or its window
  // gone by then.
  auto* weak = g_new0(GWeakRef, 1);
  g_weak_ref_init(weak, box);
  g_timeout_add_seconds_full(
      G_PRIORITY_DEFAULT, kNoticeSeconds,
      [](gpointer data) -> gboolean {
        if (GObject* box = static_cast<GObject*>(g_weak_ref_get(static_cast<GWeakRef*>(data)))) {
          gtk_widget_destroy(GTK_WIDGET(box));
          g_object_unref(box);
        }
        return G_SOURCE_REMOVE;
      },
      weak,
      [](gpointer data) {
        g_weak_ref_clear(static_cast<GWeakRef*>(data));
        g_free(data);
      });
}

}  // namespace shell::gtk
