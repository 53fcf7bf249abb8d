// Closing a window the user asked to close, and the leave question. A close
// by the user runs the page's beforeunload first (the engine's try-close):
// a page without a handler closes at once, one with a handler gets the
// engine's question, and the engine's "close" follows only when the user
// chose to leave. The question, for a close as for a reload or a navigation,
// is the shell's dialog with the shell's own words (web_app/shortcuts.hpp),
// never the page's text. The session's end closes the windows without
// asking (session.cpp), so it never waits on a question.
#include <string>

#include "behaviours.hpp"
#include "web_app/shortcuts.hpp"
#include "view.hpp"

namespace shell::gtk {

struct Leaving {
  bool closing = false;           // the user asked to close; the page's answer is awaited
  GtkWidget* question = nullptr;  // the leave question while it is shown (a weak pointer)

  Leaving() = default;
  Leaving(const Leaving&) = delete;
  Leaving& operator=(const Leaving&) = delete;
  ~Leaving() {
    if (question != nullptr) g_object_remove_weak_pointer(G_OBJECT(question), reinterpret_cast<gpointer*>(&question));
  }
};

namespace {

Leaving& state(WebKitWebView* view) { return *view_of(view).leaving; }

void destroy_window(WebKitWebView* view) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (GTK_IS_WINDOW(toplevel)) gtk_widget_destroy(toplevel);
}

// The engine waits for the answer; whatever ends the dialog gives one, and
// anything but Leave is Stay.
struct Asked {
  WebKitWebView* view;
  WebKitScriptDialog* dialog;
  bool answered = false;
};

void answer(Asked& asked, bool leave) {
  if (asked.answered) return;
  asked.answered = true;
  webkit_script_dialog_confirm_set_confirmed(asked.dialog, leave ? TRUE : FALSE);
  webkit_script_dialog_close(asked.dialog);
}

GtkWidget* leave_question(GtkWindow* parent, const std::string& title) {
  GtkWidget* question = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", kLeaveQuestion.data());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(question), "%s", kLeaveDetail.data());
  gtk_window_set_title(GTK_WINDOW(question), title.c_str());
  gtk_dialog_add_button(GTK_DIALOG(question), kStayButton.data(), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(question), kLeaveButton.data(), GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_default_response(GTK_DIALOG(question), GTK_RESPONSE_CANCEL);
  return question;
}

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer data) {
  if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) return FALSE;
  auto& leaving = *static_cast<Leaving*>(data);
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWidget* question = leave_question(GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
                                       view_of(view).facts.product_name);
  auto* asked = new Asked{view, webkit_script_dialog_ref(dialog)};
  g_signal_connect(question, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer a) {
    auto& asked = *static_cast<Asked*>(a);
    const bool leave = response == GTK_RESPONSE_ACCEPT;
    if (!leave) state(asked.view).closing = false;
    answer(asked, leave);
    gtk_widget_destroy(GTK_WIDGET(d));
  }), asked);
  // Destroyed with its window (the session's end) before the web view goes.
  g_signal_connect(question, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer a) {
    auto* asked = static_cast<Asked*>(a);
    answer(*asked, false);
    webkit_script_dialog_unref(asked->dialog);
    delete asked;
  }), asked);
  leaving.question = question;
  g_object_add_weak_pointer(G_OBJECT(question), reinterpret_cast<gpointer*>(&leaving.question));
  gtk_widget_show(question);
  return TRUE;
}

}  // namespace

void close_by_user(WebKitWebView* view) {
  Leaving& leaving = state(view);
  if (user_close(showing(view)) == CloseStep::close_now) {
    destroy_window(view);
    return;
  }
  if (leaving.question != nullptr) {
    gtk_window_present(GTK_WINDOW(leaving.question));
    return;
  }
  leaving.closing = true;
  webkit_web_view_try_close(view);
}

void handle_leaving(WebKitWebView* view) {
  Leaving* leaving = &view_of(view).leaving.make();
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), leaving);
  // The engine closes only what the user asked to close: a page's own
  // window.close() leaves the window alone.
  g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView* v, gpointer l) {
    if (static_cast<Leaving*>(l)->closing) destroy_window(v);
  }), leaving);
}

}  // namespace shell::gtk
