// When the page's web process goes: the core's recovery rule decides between
// loading the page again and, when it keeps failing, the shell's failure
// page, so that the window never stays empty. A web process that stops
// responding gets a bar with the choice browsers give: wait, or reload (the
// process is ended and the page loaded again, through the same rule; another
// origin's page gives way to the web application); the bar names who does
// not respond, the other origin's page or the client.
//
// "Back to <product>" (the origin bar) always lands: a page of another
// origin that does not let the web application's load start in time, in a
// dialog of its own or a loop, has its process ended, and the web
// application loads in a new one, never that page again.
#include <chrono>
#include <optional>
#include <string>

#include "decisions.hpp"
#include "behaviours.hpp"
#include "start/clock.hpp"
#include "web_app/origin_bar.hpp"
#include "serving/pages.hpp"
#include "web_app/recovery.hpp"
#include "view.hpp"

namespace shell::gtk {

struct Renderer {
  const Client* client = nullptr;
  WebKitWebView* view = nullptr;
  FailurePolicy policy;
  GtkWidget* bar = nullptr;  // the unresponsive bar while it is shown (a weak pointer)
  bool failure_loading = false;  // the failure page is on its way
  bool failure_shown = false;    // the committed document is the failure page
  std::string committed_uri;     // the document on show
  bool returning = false;        // the web application was asked for by the origin bar, and has not committed
  guint return_deadline = 0;     // the source ending a page that keeps the web application's load from starting

  Renderer() = default;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
  ~Renderer() {
    if (bar != nullptr) g_object_remove_weak_pointer(G_OBJECT(bar), reinterpret_cast<gpointer*>(&bar));
    if (return_deadline != 0) g_source_remove(return_deadline);
  }
};

namespace {

Renderer& renderer_of(WebKitWebView* view) { return *view_of(view).renderer; }

void stop_return_clock(Renderer& renderer) {
  if (renderer.return_deadline != 0) g_source_remove(renderer.return_deadline);
  renderer.return_deadline = 0;
}

void load_web_app(Renderer& renderer) {
  webkit_web_view_load_uri(renderer.view, renderer.client->web_app->href().c_str());
}

// The page again, unless it is another origin's: that one gives way to the
// web application (the core's rule), never brought back over it.
void reload_page(Renderer& renderer) {
  std::optional<std::string> address;
  if (renderer.client->web_app) {
    address = recovery_address(renderer.committed_uri, *renderer.client->web_app, renderer.client->assets);
  }
  if (address) {
    webkit_web_view_load_uri(renderer.view, address->c_str());
  } else {
    webkit_web_view_reload(renderer.view);
  }
}

// The failure page from the shell's origin, standing in for the address the
// window was at: F5 (a reload) goes back to that address, the page's Retry
// button starts the application again.
void show_failure_page(WebKitWebView* view, const Client& client) {
  std::string address;
  if (const gchar* uri = webkit_web_view_get_uri(view); uri != nullptr && *uri != '\0') {
    address = uri;
  } else if (client.web_app) {
    address = client.web_app->href();
  }
  std::string base = client.assets.serialize() + std::string(kProcessFailedPage);
  std::string page(*shell_page(kProcessFailedPage));
  webkit_web_view_load_alternate_html(view, page.c_str(), address.empty() ? base.c_str() : address.c_str(),
                                      base.c_str());
}

// The bar goes; the page gets the keys back if the bar had them.
void hide_bar(Renderer& renderer) {
  if (renderer.bar == nullptr) return;
  GtkWidget* toplevel = gtk_widget_get_toplevel(renderer.bar);
  GtkWidget* focus = GTK_IS_WINDOW(toplevel) ? gtk_window_get_focus(GTK_WINDOW(toplevel)) : nullptr;
  const bool had_focus = focus != nullptr && gtk_widget_is_ancestor(focus, renderer.bar);
  gtk_widget_destroy(renderer.bar);
  if (had_focus) gtk_widget_grab_focus(GTK_WIDGET(renderer.view));
}

void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  if (gtk_widget_in_destruction(GTK_WIDGET(view))) return;
  auto& renderer = *static_cast<Renderer*>(data);
  hide_bar(renderer);
  if (renderer.returning) {
    // On the way back to the web application: it loads, not the page that
    // was left; the user ended that page, it did not fail.
    stop_return_clock(renderer);
    load_web_app(renderer);
    return;
  }
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                  ? "crashed"
                    : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit"
                                                                           : "was ended";
  g_printerr("%s: the page's web process %s\n", g_get_prgname(), why);
  switch (renderer.policy.on_failure(EngineFailure::render_process, monotonic_now())) {
    case Recovery::reload:
      reload_page(renderer);
      break;
    case Recovery::show_failure_page:
      renderer.failure_loading = true;
      show_failure_page(view, *renderer.client);
      break;
    default:
      break;
  }
}

void on_bar_response(GtkInfoBar*, gint response, gpointer view) {
  auto& renderer = renderer_of(WEBKIT_WEB_VIEW(view));
  hide_bar(renderer);
  // Ending the process reports it terminated, which reloads through the rule.
  if (response == GTK_RESPONSE_ACCEPT) webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(view));
}

void show_bar(WebKitWebView* view, Renderer& renderer) {
  GtkWidget* overlay = view_of(view).overlay;
  if (overlay == nullptr || renderer.bar != nullptr) return;
  GtkWidget* bar = gtk_info_bar_new();
  gtk_info_bar_add_button(GTK_INFO_BAR(bar), "Wait", GTK_RESPONSE_REJECT);
  GtkWidget* reload = gtk_info_bar_add_button(GTK_INFO_BAR(bar), "Reload", GTK_RESPONSE_ACCEPT);
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), GTK_MESSAGE_WARNING);
  std::string text = renderer.client->web_app
                         ? not_responding_text(renderer.client->product_name,
                                               origin_bar(renderer.committed_uri, *renderer.client->web_app,
                                                          renderer.client->assets))
                         : not_responding_text(renderer.client->product_name, std::nullopt);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar))), gtk_label_new(text.c_str()));
  gtk_widget_set_valign(bar, GTK_ALIGN_START);
  g_signal_connect(bar, "response", G_CALLBACK(on_bar_response), view);
  renderer.bar = bar;
  g_object_add_weak_pointer(G_OBJECT(bar), reinterpret_cast<gpointer*>(&renderer.bar));
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), bar);
  gtk_widget_show_all(bar);
  // The page takes no keys while it hangs: Enter reloads.
  gtk_widget_grab_focus(reload);
}

void on_responsive(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto& renderer = *static_cast<Renderer*>(data);
  if (webkit_web_view_get_is_web_process_responsive(view)) {
    hide_bar(renderer);
  } else if (renderer.returning && renderer.return_deadline != 0) {
    webkit_web_view_terminate_web_process(view);  // the page was left: no question for it
  } else {
    show_bar(view, renderer);
  }
}

gboolean on_return_deadline(gpointer view) {
  auto& renderer = renderer_of(WEBKIT_WEB_VIEW(view));
  renderer.return_deadline = 0;
  webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(view));
  return G_SOURCE_REMOVE;
}

// The web application's load has started (the page let it go) or its
// document is on show (the way back ends); a load of anything else is the
// page's, and the clock runs on.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto& renderer = *static_cast<Renderer*>(data);
  const gchar* uri = webkit_web_view_get_uri(view);
  if (event == WEBKIT_LOAD_COMMITTED) {
    renderer.committed_uri = uri != nullptr ? uri : "";
    renderer.failure_shown = renderer.failure_loading;
    renderer.failure_loading = false;
  }
  if (!renderer.returning || !renderer.client->web_app) return;
  if (!loads_web_app(uri != nullptr ? uri : "", *renderer.client->web_app)) return;
  if (event == WEBKIT_LOAD_STARTED) stop_return_clock(renderer);
  if (event == WEBKIT_LOAD_COMMITTED) {
    stop_return_clock(renderer);
    renderer.returning = false;
  }
}

// The page's leave question: the user answers it, the clock stops (Leave
// goes on with the load; after Stay the button can be pressed again).
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto& renderer = *static_cast<Renderer*>(data);
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    stop_return_clock(renderer);
    renderer.returning = false;
  }
  return FALSE;
}

}  // namespace

bool failure_page_shown(WebKitWebView* view) { return renderer_of(view).failure_shown; }

void return_to_web_app(WebKitWebView* view) {
  auto& renderer = renderer_of(view);
  if (!renderer.client->web_app) return;
  renderer.returning = true;
  stop_return_clock(renderer);
  if (!webkit_web_view_get_is_web_process_responsive(view)) {
    webkit_web_view_terminate_web_process(view);  // loads the web application
    return;
  }
  renderer.return_deadline = g_timeout_add(static_cast<guint>(kReturnDeadline.count()), on_return_deadline, view);
  load_web_app(renderer);
}

void handle_renderer(const Client& client, WebKitWebView* view) {
  Renderer* renderer = &view_of(view).renderer.make();
  renderer->client = &client;
  renderer->view = view;
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_terminated), renderer);
  g_signal_connect(view, "notify::is-web-process-responsive", G_CALLBACK(on_responsive), renderer);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), renderer);
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), renderer);
}

}  // namespace shell::gtk
