// When the page's web process goes: the web view's rules (view/rules.hpp)
// decide between loading the page again and, when it keeps failing, the
// shell's failure page, so that the window never stays empty. A web process
// that stops responding gets a bar with the choice browsers give: wait, or
// reload (the process is ended and the page loaded again, through the same
// rules; another origin's page gives way to the web application); the bar
// names who does not respond, the other origin's page or the client.
//
// "Back to <product>" (the origin bar) always lands: a page of another
// origin that does not let the web application's load start in time, in a
// dialog of its own or a loop, has its process ended, and the web
// application loads in a new one, never that page again. The rules keep
// the return clock; here a timer follows it.
#include <string>

#include "behaviours.hpp"
#include "start/clock.hpp"
#include "view.hpp"
#include "web_app/origin_bar.hpp"

namespace shell::gtk {

struct Renderer {
  GtkWidget* bar = nullptr;   // the unresponsive bar while it is shown (a weak pointer)
  guint return_deadline = 0;  // the timer of the rules' return clock, while it runs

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

void stop_timer(Renderer& renderer) {
  if (renderer.return_deadline != 0) g_source_remove(renderer.return_deadline);
  renderer.return_deadline = 0;
}

// The bar goes; the page gets the keys back if the bar had them.
void hide_bar(WebKitWebView* view, Renderer& renderer) {
  if (renderer.bar == nullptr) return;
  GtkWidget* toplevel = gtk_widget_get_toplevel(renderer.bar);
  GtkWidget* focus = GTK_IS_WINDOW(toplevel) ? gtk_window_get_focus(GTK_WINDOW(toplevel)) : nullptr;
  const bool had_focus = focus != nullptr && gtk_widget_is_ancestor(focus, renderer.bar);
  gtk_widget_destroy(renderer.bar);
  if (had_focus) gtk_widget_grab_focus(GTK_WIDGET(view));
}

void on_bar_response(GtkInfoBar*, gint response, gpointer view) {
  hide_bar(WEBKIT_WEB_VIEW(view), renderer_of(WEBKIT_WEB_VIEW(view)));
  // Ending the process reports it terminated, which reloads through the rules.
  if (response == GTK_RESPONSE_ACCEPT) webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(view));
}

void show_bar(WebKitWebView* view, Renderer& renderer, const std::string& text) {
  GtkWidget* overlay = view_of(view).overlay;
  if (overlay == nullptr || renderer.bar != nullptr) return;
  GtkWidget* bar = gtk_info_bar_new();
  gtk_info_bar_add_button(GTK_INFO_BAR(bar), "Wait", GTK_RESPONSE_REJECT);
  GtkWidget* reload = gtk_info_bar_add_button(GTK_INFO_BAR(bar), "Reload", GTK_RESPONSE_ACCEPT);
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), GTK_MESSAGE_WARNING);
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

void carry_out(WebKitWebView* view, const view::ProcessAnswer& answer) {
  using Kind = view::ProcessAnswer::Kind;
  switch (answer.kind) {
    case Kind::nothing:
      break;
    case Kind::reload:
      webkit_web_view_reload(view);
      break;
    case Kind::load:
      webkit_web_view_load_uri(view, answer.address.c_str());
      break;
    case Kind::failure_page:
      show_shell_page(view, *answer.page);
      break;
    case Kind::end_process:
      webkit_web_view_terminate_web_process(view);
      break;
    case Kind::ask:
      show_bar(view, renderer_of(view), answer.text);
      break;
  }
  follow_return_clock(view);
}

void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
  if (gtk_widget_in_destruction(GTK_WIDGET(view))) return;
  hide_bar(view, renderer_of(view));
  const gchar* uri = webkit_web_view_get_uri(view);
  const view::ProcessAnswer answer = view_of(view).rules.process_ended(monotonic_now(), uri != nullptr ? uri : "");
  if (answer.failed) {
    const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                  ? "crashed"
                      : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit"
                                                                             : "was ended";
    g_printerr("%s: the page's web process %s\n", g_get_prgname(), why);
  }
  carry_out(view, answer);
}

void on_responsive(WebKitWebView* view, GParamSpec*, gpointer) {
  if (webkit_web_view_get_is_web_process_responsive(view)) {
    hide_bar(view, renderer_of(view));
  } else {
    carry_out(view, view_of(view).rules.process_hangs());  // the bar, or, for a page being left, its end
  }
}

gboolean on_return_deadline(gpointer view) {
  renderer_of(WEBKIT_WEB_VIEW(view)).return_deadline = 0;
  carry_out(WEBKIT_WEB_VIEW(view), view_of(WEBKIT_WEB_VIEW(view)).rules.return_deadline_passed());
  return G_SOURCE_REMOVE;
}

// The page's leave question: the user answers it, the clock stops.
gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer) {
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    view_of(view).rules.leave_question_asked();
    follow_return_clock(view);
  }
  return FALSE;
}

}  // namespace

bool failure_page_shown(WebKitWebView* view) { return view_of(view).rules.failure_page_shown(); }

void follow_return_clock(WebKitWebView* view) {
  Renderer* renderer = view_of(view).renderer.get();
  if (renderer == nullptr) return;
  const bool running = view_of(view).rules.return_clock_running();
  if (!running) {
    stop_timer(*renderer);
  } else if (renderer->return_deadline == 0) {
    renderer->return_deadline =
        g_timeout_add(static_cast<guint>(kReturnDeadline.count()), on_return_deadline, view);
  }
}

void return_to_web_app(WebKitWebView* view) {
  stop_timer(renderer_of(view));  // each press has the whole time
  carry_out(view, view_of(view).rules.back_to_web_app(webkit_web_view_get_is_web_process_responsive(view)));
}

void handle_renderer(WebKitWebView* view) {
  view_of(view).renderer.make();
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_terminated), nullptr);
  g_signal_connect(view, "notify::is-web-process-responsive", G_CALLBACK(on_responsive), nullptr);
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), nullptr);
}

}  // namespace shell::gtk
