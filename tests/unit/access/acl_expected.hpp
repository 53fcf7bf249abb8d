// The permission catalogue as this system publishes it, written out by hand
// so that the JSON in capabilities/ and everything built from it can be
// checked against an independent copy.
#pragma once

#include <string>
#include <vector>

namespace acl_expected {

// One area of the catalogue. The key is written as in the capability files, "core:app" or plain
// "log", and both lists hold bare command names that key_of turns into full keys. A command stands
// in just one of the lists, which keeps the granted and the refused keys apart.
struct Area {
  const char* key;
  std::vector<std::string> in_default;  // in the default set's order
  // Catalogued commands that the default set leaves out; empty where the default set takes them
  // all.
  std::vector<std::string> others;
};

// The static lives inside an inline function, so all sources that include this header share one
// table, built on first use. Callers get a const reference and cannot alter what other tests
// compare against. The area order here also sets the order of the keys that the two functions
// below return.
inline const std::vector<Area>& areas() {
  static const std::vector<Area> table = {
      {"core:app",
       {"version", "name", "zelmo_version", "identifier", "bundle_type", "register_listener", "remove_listener",
        "supports_multiple_windows"},
       {"app_hide", "app_show", "default_window_icon", "fetch_data_store_identifiers", "remove_data_store",
        "set_app_theme", "set_dock_visibility"}},
      {"core:event", {"listen", "unlisten", "emit", "emit_to"}, {}},
      {"core:image", {"new", "from_bytes", "from_path", "rgba", "size"}, {}},
      {"core:menu",
       {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup", "create_default",
        "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled", "set_enabled", "set_accelerator",
        "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp", "is_checked", "set_checked", "set_icon"},
       {}},
      {"core:path",
       {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"},
       {}},
      {"core:resources", {"close"}, {}},
      {"core:tray",
       {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
        "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template", "set_show_menu_on_left_click"},
       {}},
      {"core:webview",
       {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"},
       {"clear_all_browsing_data", "create_webview", "create_webview_window", "print", "reparent",
        "set_webview_auto_resize", "set_webview_background_color", "set_webview_focus", "set_webview_position",
        "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide", "webview_show"}},
      {"core:window",
       {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
        "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
        "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled", "title", "current_monitor",
        "primary_monitor", "monitor_from_point", "available_monitors", "cursor_position", "theme",
        "is_always_on_top", "activity_name", "scene_identifier", "internal_toggle_maximize"},
       {"center",
        "close",
        "create",
        "destroy",
        "hide",
        "maximize",
        "minimize",
        "request_user_attention",
        "set_always_on_bottom",
        "set_always_on_top",
        "set_background_color",
        "set_badge_count",
        "set_badge_label",
        "set_closable",
        "set_content_protected",
        "set_cursor_grab",
        "set_cursor_icon",
        "set_cursor_position",
        "set_cursor_visible",
        "set_decorations",
        "set_effects",
        "set_enabled",
        "set_focus",
        "set_focusable",
        "set_fullscreen",
        "set_icon",
        "set_ignore_cursor_events",
        "set_max_size",
        "set_maximizable",
        "set_min_size",
        "set_minimizable",
        "set_overlay_icon",
        "set_position",
        "set_progress_bar",
        "set_resizable",
        "set_shadow",
        "set_simple_fullscreen",
        "set_size",
        "set_size_constraints",
        "set_skip_taskbar",
        "set_theme",
        "set_title",
        "set_title_bar_style",
        "set_visible_on_all_workspaces",
        "show",
        "start_dragging",
        "start_resize_dragging",
        "toggle_maximize",
        "unmaximize",
        "unminimize"}},
      {"log", {"log"}, {}},
  };
  return table;
}

// The core area's default set, in order.
inline const std::vector<std::string>& core_default() {
  // This order is not that of areas(), which starts with the app area, so one list cannot be
  // derived from the other. The log area is absent because it is not part of core.
  static const std::vector<std::string> members = {
      "core:path:default",    "core:event:default", "core:window:default",
      "core:webview:default", "core:app:default",   "core:image:default",
      "core:resources:default", "core:menu:default", "core:tray:default"};
  return members;
}

// "plugin:<name>|<command>" for an area key "core:<name>" or "<name>".
inline std::string key_of(const std::string& area, const std::string& command) {
  // rfind with position 0 can match only at the very start, so this is a prefix test, and 5 is the
  // length of "core:". For example, "core:window" with "title" gives "plugin:window|title", and
  // "log" with "log" gives "plugin:log|log".
  const std::string name = area.rfind("core:", 0) == 0 ? area.substr(5) : area;
  return "plugin:" + name + "|" + command;
}

// The keys the grant table must hold: the default sets of the built-in
// areas (everything but "log").
inline std::vector<std::string> granted_keys() {
  std::vector<std::string> keys;
  for (const Area& area : areas()) {
    // The key is a C string, so it is wrapped in std::string to compare the text and not the
    // pointers. The skip is needed because log's one command stands in its default set and would
    // otherwise be listed as granted.
    if (std::string(area.key) == "log") continue;
    // Keys come out in table order and not sorted, so compare them with the grant table by lookup
    // or by count and not position by position.
    for (const std::string& c : area.in_default) keys.push_back(key_of(area.key, c));
  }
  return keys;
}

// Catalogued keys that must never be granted.
inline std::vector<std::string> refused_catalogue_keys() {
  std::vector<std::string> keys;
  for (const Area& area : areas()) {
    for (const std::string& c : area.others) keys.push_back(key_of(area.key, c));
  }
  // Added by hand, because the loop above reads only the lists of other commands and log's list is
  // empty. With the 7, 14 and 50 commands from the app, webview and window areas this makes 72
  // keys, none of which granted_keys returns.
  keys.push_back("plugin:log|log");
  return keys;
}

}  // namespace acl_expected
