#include "emit_window.hpp"

#include "emit.hpp"

namespace contextgen {
namespace {

// An app path ("index.html") or an address with a scheme.
void page_ref(Section& s) {
  const json* v = s.take("url");
  if (v == nullptr) return;
  if (!v->is_string()) s.fail("url", "must be an app path or an address");
  std::string t = v->get<std::string>();
  if (t.find("://") != std::string::npos)
    s.put("url", "shell::PageRef(" + s.parse_url_expr(t, "url") + ")");
  else
    s.put("url", "shell::PageRef(shell::AppPath{" + cpp_string(t) + "})");
}

bool is_margin(const json& v) {
  return v.is_object() && v.size() == 2 && v.contains("width") && v.contains("height") && v["width"].is_number() &&
         v["height"].is_number() && v["width"].get<double>() >= 0 && v["height"].get<double>() >= 0;
}

// A plain switch, or the margin to keep from the monitor's edges.
void prevent_overflow(Section& s) {
  const json* v = s.take("prevent_overflow");
  if (v == nullptr) return;
  if (v->is_null()) s.put("prevent_overflow", "std::nullopt");
  else if (v->is_boolean())
    s.put("prevent_overflow", std::string("shell::PreventOverflow(") + (v->get<bool>() ? "true" : "false") + ")");
  else if (is_margin(*v))
    s.put("prevent_overflow", "shell::PreventOverflow(shell::Size{" + cpp_double((*v)["width"].get<double>()) + ", " +
                                  cpp_double((*v)["height"].get<double>()) + "})");
  else s.fail("prevent_overflow", "must be true, false or a margin {\"width\": <n>, \"height\": <n>}");
}

// What the window opens and where: its page, its size, its place.
void emit_placement(Section& s) {
  s.text("label");
  s.flag("create");
  page_ref(s);
  s.text("user_agent", true);
  s.flag("drag_drop_enabled");
  s.flag("center");
  for (const char* k : {"x", "y", "min_width", "min_height", "max_width", "max_height"}) s.number(k, true);
  s.number("width");
  s.number("height");
  prevent_overflow(s);
}

// How the window looks and behaves on the desktop.
void emit_frame(Section& s) {
  for (const char* k : {"resizable", "maximizable", "minimizable", "closable"}) s.flag(k);
  s.text("title");
  for (const char* k : {"fullscreen", "focus", "focusable", "transparent", "maximized", "visible", "decorations",
                        "always_on_bottom", "always_on_top", "visible_on_all_workspaces", "content_protected",
                        "skip_taskbar"})
    s.flag(k);
  s.text("window_classname", true);
  s.choice("theme", {{"light", "shell::Theme::light"}, {"dark", "shell::Theme::dark"}}, true);
  s.choice("title_bar_style", {{"visible", "shell::TitleBarStyle::visible"},
                               {"transparent", "shell::TitleBarStyle::transparent"},
                               {"overlay", "shell::TitleBarStyle::overlay"}});
  s.absent("traffic_light_position");
  s.flag("hidden_title");
  s.flag("accept_first_mouse");
  s.text("tabbing_identifier", true);
}

// The web view inside it.
void emit_web_view(Section& s) {
  s.text("additional_browser_args", true);
  s.flag("shadow");
  s.absent("window_effects");
  s.flag("incognito");
  s.text("parent", true);
  s.url("proxy_url", true);
  for (const char* k : {"zoom_hotkeys_enabled", "browser_extensions_enabled", "use_https_scheme"}) s.flag(k);
  s.flag("devtools", true);
  if (const json* v = s.take("background_color"))
    s.put("background_color", v->is_null() ? "std::nullopt" : color_expr(s, "background_color", *v));
  s.choice("background_throttling",
           {{"disabled", "shell::BackgroundThrottling::disabled"},
            {"suspend", "shell::BackgroundThrottling::suspend"},
            {"throttle", "shell::BackgroundThrottling::throttle"}},
           true);
  s.flag("javascript_disabled");
  s.flag("allow_link_preview");
  s.flag("disable_input_accessory_view");
  s.path("data_directory", true);
  s.absent("data_store_identifier");
  s.choice("scroll_bar_style", {{"default", "shell::ScrollBarStyle::default_style"},
                                {"fluentOverlay", "shell::ScrollBarStyle::fluent_overlay"}});
  for (const char* k : {"activity_name", "created_by_activity_name", "requested_by_scene_identifier"})
    s.text(k, true);
  s.flag("general_autofill_enabled");
}

}  // namespace

std::string color_expr(const Section& s, const std::string& key, const json& v) {
  std::string t = v.is_string() ? v.get<std::string>() : "";
  if ((t.size() != 7 && t.size() != 9) || t[0] != '#' ||
      t.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
    s.fail(key, "must be a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
  auto byte = [&](std::size_t i) { return std::to_string(std::stoi(t.substr(i, 2), nullptr, 16)); };
  return "shell::Color{" + byte(1) + ", " + byte(3) + ", " + byte(5) + ", " + (t.size() == 9 ? byte(7) : "255") + "}";
}

void emit_window(const std::filesystem::path& file, const std::string& where, const json& w, std::ostream& out) {
  out << "  {\n  shell::WindowSpec window;\n";
  walk(file, where, w, "window.", out, [](Section& s) {
    emit_placement(s);
    emit_frame(s);
    emit_web_view(s);
  });
  out << "  config.app.windows.push_back(std::move(window));\n  }\n";
}

}  // namespace contextgen
