// The keys and buttons the shell acts on, for every web view. The page has
// every key first, as in a browser: the core's rule (web_app/shortcuts.hpp)
// says what a key means and whether the shell acts on it now or only after
// the page let it pass.
//
// A key pressed in a web view goes, in this order (on_key_press(), the
// view's one key handler, then the engine):
//   1. the shell's own action (shell_key()): the shell's own pages and a
//      page without a process get it at once, and the key goes no
//      further; any other key goes on;
//   2. the paste keys (paste.cpp): Ctrl+V and Shift+Insert open the
//      shell's read of a pasted image for the page's coming paste;
//   3. the user-action count (links.cpp): a key that goes on to the page
//      is one of its actions;
//   4. the engine's own handling, which hands the key to the page's process
//      and later, when the page did not take it, dispatches it once more
//      from the top, through the window (so 1 to 3 see such a key twice;
//      1 lets it pass again, 3 counts it once: the core's PressCount);
//   5. the page's keydown, and then scripts/keys.js in the shell's world,
//      which reports the key to on_page_passed() when no handler of the
//      page called preventDefault().
// The engine's answer of 4 cannot be used instead of 5: it counts as taken
// what the engine's own default action takes (Alt+Left scrolls, so it never
// comes back), not what the page prevented. A button goes the same way
// (on_button_press()): the mouse's back and forward buttons are the
// shell's, any other is counted. Both come to the shell before the view
// hands the event to the page, whose answer may ask for an open or a
// download.
// The find bar's field has its own keys (find_bar.cpp), on its own widget.
#include <gdk/gdkkeysyms.h>

#include <string>

#include "behaviours.hpp"
#include "script_world.hpp"
#include "gtk_scripts.hpp"
#include "view.hpp"
#include "web_app/shortcuts.hpp"

namespace shell::gtk {

struct Keys {
  bool zoom_keys = false;  // the window's definition enables the zoom keys
  bool listening = true;   // the view is there to act on the keys its page let pass
};

namespace {

constexpr const char* kKeysChannel = "shell-keys";

Keys& state(WebKitWebView* view) { return *view_of(view).keys; }

// The key as a page's keydown names it.
std::string dom_key(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return "ArrowLeft";
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return "ArrowRight";
    case GDK_KEY_KP_Add:
      return "+";
    case GDK_KEY_KP_Subtract:
      return "-";
    case GDK_KEY_KP_0:
      return "0";
    default:
      break;
  }
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F35) return "F" + std::to_string(keyval - GDK_KEY_F1 + 1);
  const gunichar c = gdk_keyval_to_unicode(keyval);
  return c > 0x20 && c < 0x7f ? std::string(1, static_cast<char>(c)) : std::string();
}

KeyChord chord(const GdkEventKey* event) {
  return KeyChord{.key = dom_key(event->keyval),
                  .ctrl = (event->state & GDK_CONTROL_MASK) != 0,
                  .shift = (event->state & GDK_SHIFT_MASK) != 0,
                  .alt = (event->state & GDK_MOD1_MASK) != 0,
                  .meta = (event->state & (GDK_META_MASK | GDK_SUPER_MASK)) != 0};
}

void step_history(WebKitWebView* view, ShellAction action) {
  WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(view);
  WebKitBackForwardListItem* item = action == ShellAction::back ? webkit_back_forward_list_get_back_item(list)
                                                                : webkit_back_forward_list_get_forward_item(list);
  const char* uri = item != nullptr ? webkit_back_forward_list_item_get_uri(item) : nullptr;
  if (uri == nullptr || !may_step_history(view_of(view).facts.assets, uri)) return;
  webkit_web_view_go_to_back_forward_list_item(view, item);
}

// The engine's print dialog, run once the key's handling is over: it runs
// its own loop until the dialog closes.
void print_page(WebKitWebView* view) {
  g_idle_add_full(G_PRIORITY_DEFAULT, +[](gpointer v) -> gboolean {
    auto* view = WEBKIT_WEB_VIEW(v);
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    if (!gtk_widget_in_destruction(GTK_WIDGET(view)) && GTK_IS_WINDOW(toplevel)) {
      WebKitPrintOperation* print = webkit_print_operation_new(view);
      webkit_print_operation_run_dialog(print, GTK_WINDOW(toplevel));
      g_object_unref(print);
    }
    return G_SOURCE_REMOVE;
  }, g_object_ref(view), g_object_unref);
}

// Carries out `action`; whether there was anything to do.
bool act(WebKitWebView* view, ShellAction action) {
  switch (action) {
    case ShellAction::reload:
      reload_page(view);
      return true;
    case ShellAction::find:
    case ShellAction::find_next:
    case ShellAction::find_previous:
      return find_in_page(view, action);
    case ShellAction::print:
      print_page(view);
      return true;
    case ShellAction::back:
    case ShellAction::forward:
      step_history(view, action);
      return true;
    case ShellAction::zoom_in:
    case ShellAction::zoom_out:
    case ShellAction::zoom_reset:
      if (!state(view).zoom_keys) return false;
      webkit_web_view_set_zoom_level(view, zoom_after(action, webkit_web_view_get_zoom_level(view)));
      return true;
    case ShellAction::none:
      break;
  }
  return false;
}

// Whether the shell takes the key.
bool shell_key(WebKitWebView* view, const GdkEventKey* event) {
  const ShellAction action = key_action(chord(event));
  if (action == ShellAction::none || !shell_acts(KeyMoment::pressed, showing(view))) return false;
  return act(view, action);
}

// The mouse's back and forward buttons. WebKitGTK hands them to the page as
// its main button (mousedown and auxclick with button 0, no mouseup), so no
// page can tell them from a click or keep them: the shell takes them.
bool shell_button(WebKitWebView* view, const GdkEventButton* event) {
  const ShellAction action = button_action(event->button);
  if (action == ShellAction::none) return false;
  if (event->type == GDK_BUTTON_PRESS) act(view, action);
  return true;
}

gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer) {
  auto* view = WEBKIT_WEB_VIEW(widget);
  if (shell_key(view, event)) return TRUE;
  paste_key_pressed(view, event);
  count_user_action(view, reinterpret_cast<const GdkEvent*>(event));
  return FALSE;
}

gboolean on_button_press(GtkWidget* widget, GdkEventButton* event, gpointer) {
  auto* view = WEBKIT_WEB_VIEW(widget);
  if (shell_button(view, event)) return TRUE;
  count_user_action(view, reinterpret_cast<const GdkEvent*>(event));
  return FALSE;
}

bool flag(JSCValue* message, const char* name) {
  JSCValue* value = jsc_value_object_get_property(message, name);
  const bool set = jsc_value_to_boolean(value) != 0;
  g_object_unref(value);
  return set;
}

void on_page_passed(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* view = WEBKIT_WEB_VIEW(data);
  JSCValue* message = webkit_javascript_result_get_js_value(result);
  if (!state(view).listening || !jsc_value_is_object(message)) return;
  JSCValue* key = jsc_value_object_get_property(message, "key");
  gchar* name = jsc_value_is_string(key) ? jsc_value_to_string(key) : nullptr;
  g_object_unref(key);
  if (name == nullptr) return;
  const KeyChord pressed{.key = name, .ctrl = flag(message, "ctrl"), .shift = flag(message, "shift"),
                         .alt = flag(message, "alt"), .meta = flag(message, "meta")};
  g_free(name);
  const ShellAction action = key_action(pressed);
  if (action != ShellAction::none && shell_acts(KeyMoment::page_passed, showing(view))) act(view, action);
}

// The view's pages report the keys they let pass on its own content
// manager (every web view has one of its own), until the view goes.
void listen_to_page(WebKitWebView* view) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  g_signal_connect_object(content, (std::string("script-message-received::") + kKeysChannel).c_str(),
                          G_CALLBACK(on_page_passed), view, G_CONNECT_DEFAULT);
  webkit_user_content_manager_register_script_message_handler_in_world(content, kKeysChannel, kBridgeWorld);
  WebKitUserScript* script = webkit_user_script_new_for_world(
      std::string(scripts::kKeysScript).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  g_signal_connect(view, "destroy", G_CALLBACK(+[](GtkWidget* v, gpointer) {
    state(WEBKIT_WEB_VIEW(v)).listening = false;
  }), nullptr);
}

}  // namespace

Showing showing(WebKitWebView* view) {
  const View& self = view_of(view);
  if (self.rules.process_gone() || !webkit_web_view_get_is_web_process_responsive(view)) {
    return Showing::no_process;
  }
  const gchar* uri = webkit_web_view_get_uri(view);
  const bool loader = uri != nullptr && asset_request_path(self.facts.assets, uri).has_value();
  return loader || offline_page_shown(view) || failure_page_shown(view) ? Showing::shell_page : Showing::web_page;
}

void enable_zoom_keys(WebKitWebView* view) { state(view).zoom_keys = true; }

void handle_keys(WebKitWebView* view) {
  view_of(view).keys.make();
  g_signal_connect(view, "key-press-event", G_CALLBACK(on_key_press), nullptr);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), nullptr);
  listen_to_page(view);
}

}  // namespace shell::gtk
