// The context menu keeps its editing, link and media items; the developer
// and navigation items only where developer tools are on.
#include "behaviours.hpp"
#include "web_app/context_menu.hpp"

namespace shell::gtk {
namespace {

MenuItem item_of(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
      return MenuItem::inspect;
    case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
      return MenuItem::back;
    case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
      return MenuItem::forward;
    case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
      return MenuItem::reload;
    case WEBKIT_CONTEXT_MENU_ACTION_STOP:
      return MenuItem::stop;
    default:
      return MenuItem::other;
  }
}

gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  bool developer_tools = webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(view));
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* it = items; it != nullptr; it = it->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(it->data);
    if (!keeps_menu_item(item_of(webkit_context_menu_item_get_stock_action(item)), developer_tools)) {
      webkit_context_menu_remove(menu, item);
    }
  }
  g_list_free(items);
  // Separators left at either end or twice in a row go too.
  GList* list = webkit_context_menu_get_items(menu);
  WebKitContextMenuItem* previous = nullptr;
  items = g_list_copy(list);
  for (GList* it = items; it != nullptr; it = it->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(it->data);
    bool separator = webkit_context_menu_item_is_separator(item);
    if (separator && (previous == nullptr || webkit_context_menu_item_is_separator(previous))) {
      webkit_context_menu_remove(menu, item);
      continue;
    }
    previous = item;
  }
  g_list_free(items);
  if (previous != nullptr && webkit_context_menu_item_is_separator(previous)) {
    webkit_context_menu_remove(menu, previous);
  }
  // An empty menu is not shown at all.
  return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

}  // namespace

void handle_context_menu(WebKitWebView* view) {
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace shell::gtk
