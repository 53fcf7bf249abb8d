// Pasted images (web_app/paste.hpp): the engine's paste gives the page no file
// for an image on the clipboard, so the shell reads the image itself. The
// page's paste script (scripts/paste.js, in the shell's world of the top-level
// document) learns only whether the clipboard holds an image, never what;
// on the user's paste it asks for the image, which the shell reads and
// hands over only after a paste key pressed in this web view.
#include <chrono>
#include <string>
#include <vector>

#include "behaviours.hpp"
#include "gtk_scripts.hpp"
#include "start/clock.hpp"
#include "view.hpp"
#include "web_app/paste.hpp"

namespace shell::gtk {

struct Paste {
  PasteGate gate;
};

namespace {

constexpr const char* kPasteWorld = "shell-paste";
constexpr const char* kPasteChannel = "shellPaste";

Paste& state(WebKitWebView* view) { return *view_of(view).paste; }

// The display's: a web view not yet in a window has none of its own.
GtkClipboard* clipboard_of(WebKitWebView*) {
  return gtk_clipboard_get_for_display(gdk_display_get_default(), GDK_SELECTION_CLIPBOARD);
}

// A question of the page's paste script, answered once the clipboard has.
struct Pending {
  WebKitWebView* view;
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  bool image_wanted;  // "paste": the image itself; "state": whether there is one
};

void answer(Pending* pending, JSCValue* value) {
  webkit_script_message_reply_return_value(pending->reply, value);
  g_object_unref(value);
  webkit_script_message_reply_unref(pending->reply);
  g_object_unref(pending->context);
  g_object_unref(pending->view);
  delete pending;
}

void answer_image(Pending* pending, const guchar* bytes, gsize length) {
  std::string json;
  if (bytes != nullptr && length > 0) {
    gchar* data = g_base64_encode(bytes, length);
    json = "{\"name\":\"" + std::string(kPastedImageName) + "\",\"type\":\"" + std::string(kPastedImageType) +
           "\",\"data\":\"" + data + "\"}";
    g_free(data);
  }
  answer(pending, jsc_value_new_string(pending->context, json.c_str()));
}

std::optional<ClipboardImageRead> image_read(GdkAtom* atoms, gint count) {
  std::vector<std::string> targets;
  for (gint i = 0; i < count; ++i) {
    gchar* name = gdk_atom_name(atoms[i]);
    targets.emplace_back(name);
    g_free(name);
  }
  return clipboard_image_read(targets);
}

void on_contents(GtkClipboard*, GtkSelectionData* data, gpointer p) {
  const gint length = data != nullptr ? gtk_selection_data_get_length(data) : -1;
  answer_image(static_cast<Pending*>(p), length > 0 ? gtk_selection_data_get_data(data) : nullptr,
               length > 0 ? static_cast<gsize>(length) : 0);
}

void on_image(GtkClipboard*, GdkPixbuf* pixbuf, gpointer p) {
  gchar* png = nullptr;
  gsize length = 0;
  if (pixbuf == nullptr || !gdk_pixbuf_save_to_buffer(pixbuf, &png, &length, "png", nullptr, nullptr)) length = 0;
  answer_image(static_cast<Pending*>(p), reinterpret_cast<const guchar*>(png), length);
  g_free(png);
}

void on_targets(GtkClipboard* clipboard, GdkAtom* atoms, gint count, gpointer p) {
  auto* pending = static_cast<Pending*>(p);
  const std::optional<ClipboardImageRead> read = image_read(atoms, count);
  if (!pending->image_wanted) {
    answer(pending, jsc_value_new_boolean(pending->context, read.has_value()));
  } else if (!read) {
    answer_image(pending, nullptr, 0);
  } else if (read->reencode) {
    gtk_clipboard_request_image(clipboard, on_image, pending);
  } else {
    gtk_clipboard_request_contents(clipboard, gdk_atom_intern(read->target.c_str(), FALSE), on_contents, pending);
  }
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* view = static_cast<WebKitWebView*>(data);
  char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  const std::string question = text != nullptr ? text : "";
  g_free(text);
  auto* pending = new Pending{WEBKIT_WEB_VIEW(g_object_ref(view)), webkit_script_message_reply_ref(reply),
                              JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))), question == "paste"};
  if (question == "paste" && !state(view).gate.take(monotonic_now())) {
    answer_image(pending, nullptr, 0);  // no paste key: the clipboard stays the user's
  } else if (question == "paste" || question == "state") {
    gtk_clipboard_request_targets(clipboard_of(view), on_targets, pending);
  } else {
    answer(pending, jsc_value_new_null(pending->context));
  }
  return TRUE;
}

// The clipboard changed hands: the page's script learns whether it holds an
// image now.
void on_owner_change(GtkClipboard* clipboard, GdkEvent*, gpointer data) {
  auto* view = static_cast<WebKitWebView*>(data);
  gtk_clipboard_request_targets(
      clipboard,
      [](GtkClipboard*, GdkAtom* atoms, gint count, gpointer p) {
        auto* view = static_cast<WebKitWebView*>(p);
        const char* code = image_read(atoms, count) ? "self.__shellPasteOffer && __shellPasteOffer(true);"
                                                    : "self.__shellPasteOffer && __shellPasteOffer(false);";
        webkit_web_view_evaluate_javascript(view, code, -1, kPasteWorld, nullptr, nullptr, nullptr, nullptr);
        g_object_unref(view);
      },
      g_object_ref(view));
}

}  // namespace

void paste_key_pressed(WebKitWebView* view, const GdkEventKey* event) {
  const gchar* name = gdk_keyval_name(event->keyval);
  const bool ctrl = (event->state & GDK_CONTROL_MASK) != 0;
  const bool shift = (event->state & GDK_SHIFT_MASK) != 0;
  const bool alt = (event->state & GDK_MOD1_MASK) != 0;
  if (name != nullptr && is_paste_key(name, ctrl, shift, alt)) state(view).gate.pressed(monotonic_now());
}

void handle_paste(WebKitWebView* view) {
  view_of(view).paste.make();
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  g_signal_connect(content, (std::string("script-message-with-reply-received::") + kPasteChannel).c_str(),
                   G_CALLBACK(on_message), view);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kPasteChannel, kPasteWorld);
  WebKitUserScript* script = webkit_user_script_new_for_world(
      std::string(scripts::kPaste).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kPasteWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  // Where the display tells of a clipboard's new owner (X11's XFixes), the
  // script learns of each change; where not, it learns at each document's
  // start, and a paste the shell then finds without an image still reaches
  // the page, with the clipboard's text.
  gdk_display_request_selection_notification(gdk_display_get_default(), GDK_SELECTION_CLIPBOARD);
  g_signal_connect_object(clipboard_of(view), "owner-change", G_CALLBACK(on_owner_change), view, G_CONNECT_DEFAULT);
}

}  // namespace shell::gtk
