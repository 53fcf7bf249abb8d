// plugin:window|* and plugin:webview|* : read-only questions about the
// windows and their web views, answered through the backend's Host.
#include <cmath>

#include "bridge/handlers/handlers.hpp"

namespace shell::bridge {
namespace {

json to_json(PhysicalSize s) { return json{{"width", s.width}, {"height", s.height}}; }
json to_json(PhysicalPosition p) { return json{{"x", p.x}, {"y", p.y}}; }

// An absent monitor becomes null, and so does an absent name within a present one. Callers holding
// a plain Monitor wrap it in an optional to come through here, so pages see one shape.
json to_json(const std::optional<Monitor>& m) {
  if (!m) return nullptr;
  return json{{"name", m->name ? json(*m->name) : json(nullptr)},
              {"position", to_json(m->position)},
              {"size", to_json(m->size)},
              {"workArea", json{{"position", to_json(m->work_position)}, {"size", to_json(m->work_size)}}},
              {"scaleFactor", m->scale_factor}};
}

// The left and top edges belong to the monitor, the right and bottom ones do not. With x 0 and
// width 1920, 1919.5 is inside and 1920 is not, so a point on the border of two adjoining monitors
// matches just one. The sums are done in double, like the point itself.
bool contains(const Monitor& m, double x, double y) {
  return x >= m.position.x && y >= m.position.y && x < double(m.position.x) + m.size.width &&
         y < double(m.position.y) + m.size.height;
}

// The window a call is about: the "label" argument, else the sender's own.
Result<const WindowQueries*> target_window(const Call& call) {
  Result<std::optional<std::string>> label = optional_string_arg(call, "label");
  if (!label.ok()) return label.error();
  // The sender's label stands in only when no label was given. A label that names no window is an
  // error and does not fall back to the sender's window.
  std::string name = label->value_or(call.sender.window_label);
  // A borrowed pointer that the caller uses at once and does not keep. It is tested here, so a
  // successful result is never null.
  const WindowQueries* window = call.host.window(name);
  if (window == nullptr) return Error{"window not found: " + name};
  return window;
}

}  // namespace

// Questions about the whole desktop are answered first, straight from the host. Those about a
// single window go through the table below, where a new one needs just a name and a function.
Answer Handlers::window(const Call& call) {
  std::string_view c = call.command;
  if (c == "get_all_windows") return Result<json>(json(call.host.window_labels()));
  if (c == "primary_monitor") return Result<json>(to_json(call.host.primary_monitor()));
  if (c == "available_monitors") {
    json list = json::array();
    for (const Monitor& m : call.host.monitors()) list.push_back(to_json(std::optional<Monitor>(m)));
    return Result<json>(std::move(list));
  }
  if (c == "monitor_from_point") {
    auto x = call.args.find("x");
    auto y = call.args.find("y");
    if (x == call.args.end() || !x->is_number()) return Result<json>(invalid_arg(c, "x", "expected a number"));
    if (y == call.args.end() || !y->is_number()) return Result<json>(invalid_arg(c, "y", "expected a number"));
    // The first match in the host's order wins, which matters when monitors overlap. A point
    // outside all of them gives null, not an error.
    for (const Monitor& m : call.host.monitors()) {
      if (contains(m, x->get<double>(), y->get<double>())) return Result<json>(to_json(std::optional<Monitor>(m)));
    }
    return Result<json>(json(nullptr));
  }
  if (c == "cursor_position") {
    std::optional<PhysicalPosition> p = call.host.cursor_position();
    // Unlike a missing monitor, a missing cursor position is reported as an error, so a page need
    // not check the answer for null.
    if (!p) return Result<json>(Error{"the cursor position is not available"});
    return Result<json>(to_json(*p));
  }

  using Query = json (*)(const WindowQueries&);
  struct Entry {
    std::string_view name;
    Query query;
  };
  // The lambdas capture nothing, so they convert to plain function pointers and the table can be
  // built at compile time.
  static constexpr Entry kQueries[] = {
      {"title", [](const WindowQueries& w) { return json(w.title()); }},
      {"scale_factor", [](const WindowQueries& w) { return json(w.scale_factor()); }},
      {"inner_position", [](const WindowQueries& w) { return to_json(w.inner_position()); }},
      {"outer_position", [](const WindowQueries& w) { return to_json(w.outer_position()); }},
      {"inner_size", [](const WindowQueries& w) { return to_json(w.inner_size()); }},
      {"outer_size", [](const WindowQueries& w) { return to_json(w.outer_size()); }},
      {"is_fullscreen", [](const WindowQueries& w) { return json(w.states().fullscreen); }},
      {"is_minimized", [](const WindowQueries& w) { return json(w.states().minimized); }},
      {"is_maximized", [](const WindowQueries& w) { return json(w.states().maximized); }},
      {"is_focused", [](const WindowQueries& w) { return json(w.states().focused); }},
      {"is_decorated", [](const WindowQueries& w) { return json(w.states().decorated); }},
      {"is_resizable", [](const WindowQueries& w) { return json(w.states().resizable); }},
      {"is_maximizable", [](const WindowQueries& w) { return json(w.states().maximizable); }},
      {"is_minimizable", [](const WindowQueries& w) { return json(w.states().minimizable); }},
      {"is_closable", [](const WindowQueries& w) { return json(w.states().closable); }},
      {"is_visible", [](const WindowQueries& w) { return json(w.states().visible); }},
      {"is_enabled", [](const WindowQueries& w) { return json(w.states().enabled); }},
      {"is_always_on_top", [](const WindowQueries& w) { return json(w.states().always_on_top); }},
      {"theme", [](const WindowQueries& w) { return json(w.theme() == Theme::dark ? "dark" : "light"); }},
      {"current_monitor", [](const WindowQueries& w) { return to_json(w.current_monitor()); }},
  };
  for (const Entry& entry : kQueries) {
    // The name is matched before the window is looked up. An unknown command therefore ends in
    // nullopt, even when its label names no window either.
    if (c != entry.name) continue;
    Result<const WindowQueries*> window = target_window(call);
    if (!window.ok()) return Result<json>(window.error());
    // The first star opens the Result, the second follows the pointer that target_window has
    // checked.
    return Result<json>(entry.query(**window));
  }
  return std::nullopt;
}

// Every window holds exactly one web view under the window's label, filling
// its inner area.
Answer Handlers::webview(const Call& call) {
  std::string_view c = call.command;
  if (c == "get_all_webviews") {
    json list = json::array();
    for (const std::string& label : call.host.window_labels()) {
      list.push_back(json{{"label", label}, {"windowLabel", label}});
    }
    return Result<json>(std::move(list));
  }
  if (c == "webview_position" || c == "webview_size") {
    Result<std::optional<std::string>> label = optional_string_arg(call, "label");
    if (!label.ok()) return Result<json>(label.error());
    // The default is the sender's web view label, and it can be looked up among the windows
    // because both go by the same label.
    std::string name = label->value_or(call.sender.webview_label);
    const WindowQueries* window = call.host.window(name);
    if (window == nullptr) return Result<json>(Error{"webview not found: " + name});
    // The position is relative to the window's inner area, which the web view fills, so it is the
    // origin, and the size below is the inner size. The window is still looked up first, so an
    // unknown label fails for both commands.
    if (c == "webview_position") return Result<json>(to_json(PhysicalPosition{0, 0}));
    return Result<json>(to_json(window->inner_size()));
  }
  return std::nullopt;
}

}  // namespace shell::bridge
