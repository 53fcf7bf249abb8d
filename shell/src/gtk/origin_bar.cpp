// The origin bar: while the window's document is not the web application's
// (a same-window link, a redirect, a sign-in through another site), a thin
// bar above the page names its origin and whether the connection is secure,
// with a button that loads the web application again. The core decides
// (web_app/origin_bar.hpp), and the web view's rules say when it changes
// (loads.cpp feeds them each commit); the bar takes its height from the
// page, never from the window.
//
// The address followed is the committed document's, read when a load
// commits (a load that fails or is stopped leaves the last document). The
// web view's address changes as soon as a load is asked for
// (the bar's own button, a script's navigation), before the page has
// answered its leave question or even run: the document on show is still
// the other origin's, and so is the bar. A same-document navigation, which
// changes the address without a load, never changes the origin.
#include <string>

#include "behaviours.hpp"
#include "web_app/origin_bar.hpp"
#include "view.hpp"

namespace shell::gtk {

struct OriginBarState {
  WebKitWebView* view = nullptr;
  GtkWidget* bar = nullptr;
  GtkWidget* icon = nullptr;
  GtkWidget* origin = nullptr;
  GtkWidget* security = nullptr;
};

namespace {

void on_response(GtkInfoBar*, gint response, gpointer data) {
  if (response != GTK_RESPONSE_ACCEPT) return;
  auto& state = *static_cast<OriginBarState*>(data);
  return_to_web_app(state.view);
  gtk_widget_grab_focus(GTK_WIDGET(state.view));
}

GtkWidget* build(OriginBarState& state) {
  state.bar = gtk_info_bar_new();
  state.icon = gtk_image_new();
  state.origin = gtk_label_new("");
  gtk_label_set_selectable(GTK_LABEL(state.origin), FALSE);
  gtk_label_set_ellipsize(GTK_LABEL(state.origin), PANGO_ELLIPSIZE_START);  // the end of a host names it
  state.security = gtk_label_new("");
  gtk_style_context_add_class(gtk_widget_get_style_context(state.security), "dim-label");
  GtkWidget* content = gtk_info_bar_get_content_area(GTK_INFO_BAR(state.bar));
  gtk_box_set_spacing(GTK_BOX(content), 6);
  gtk_box_pack_start(GTK_BOX(content), state.icon, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(content), state.origin, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(content), state.security, FALSE, FALSE, 0);
  std::string back = origin_bar_button_text(view_of(state.view).facts.product_name);
  gtk_info_bar_add_button(GTK_INFO_BAR(state.bar), back.c_str(), GTK_RESPONSE_ACCEPT);
  gtk_widget_show_all(content);
  gtk_widget_set_no_show_all(state.bar, TRUE);  // hidden until a document of another origin commits
  g_signal_connect(state.bar, "response", G_CALLBACK(on_response), &state);
  return state.bar;
}

}  // namespace

void show_origin(WebKitWebView* view, const view::OriginBarChange& change) {
  OriginBarState* state = view_of(view).origin_bar.get();
  if (state == nullptr) return;  // no web application, no bar
  switch (change.kind) {
    case view::OriginBarChange::Kind::none:
      return;
    case view::OriginBarChange::Kind::hide:
      gtk_widget_hide(state->bar);
      return;
    case view::OriginBarChange::Kind::show:
      break;
  }
  const OriginBar& shown = change.bar;
  gtk_label_set_text(GTK_LABEL(state->origin), shown.origin.c_str());
  gtk_label_set_text(GTK_LABEL(state->security), std::string(origin_bar_security_text(shown.secure)).c_str());
  gtk_image_set_from_icon_name(GTK_IMAGE(state->icon),
                               shown.secure ? "channel-secure-symbolic" : "channel-insecure-symbolic",
                               GTK_ICON_SIZE_MENU);
  gtk_info_bar_set_message_type(GTK_INFO_BAR(state->bar), shown.secure ? GTK_MESSAGE_OTHER : GTK_MESSAGE_WARNING);
  gtk_widget_show(state->bar);
}

GtkWidget* add_origin_bar(WebKitWebView* view, GtkWidget* page) {
  if (!view_of(view).facts.web_app) return page;
  OriginBarState* state = &view_of(view).origin_bar.make();
  state->view = view;
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(box), build(*state), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), page, TRUE, TRUE, 0);
  gtk_widget_show(box);
  return box;
}

}  // namespace shell::gtk
