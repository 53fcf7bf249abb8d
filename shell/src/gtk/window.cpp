// Creating the application's windows, each with its web view, and the
// window's own signals: close, destroy, realize.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include "script_world.hpp"
#include "files.hpp"
#include "render_policy.hpp"
#include "shell.hpp"
#include "web_app/window_rules.hpp"

namespace shell::gtk {

namespace {

// The core's placement on the monitor the window opens on, in logical
// pixels, which are GTK's own units (scale 1). The window manager's frame is
// not known before the window is shown: the rule keeps the content within
// the work area. Nothing without a monitor.
struct Opening {
  Placement place;
  PixelSize work;  // the monitor's work area
};
std::optional<Opening> placement(const WindowSpec& spec) {
  std::size_t primary = 0;
  const std::vector<MonitorArea> monitors = monitor_areas(primary);
  if (monitors.empty()) return std::nullopt;
  const MonitorArea& monitor = monitors[opening_monitor(spec, monitors, primary)];
  return Opening{place_on_monitor(spec, monitor), PixelSize{monitor.work.width, monitor.work.height}};
}

// The opening size and the limits. Returns the opening size.
PixelSize apply_size(GtkWindow* window, const WindowSpec& spec, const std::optional<Opening>& opening) {
  const PixelSize size = opening ? opening->place.inner : opening_size(spec, 1.0, std::nullopt);
  gtk_window_set_default_size(window, size.width, size.height);
  const SizeLimits limits =
      size_limits(spec, 1.0, {}, opening ? std::optional<PixelSize>(opening->work) : std::nullopt);
  GdkGeometry geometry{};
  int hints = 0;
  if (limits.min) {
    geometry.min_width = limits.min->width;
    geometry.min_height = limits.min->height;
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (limits.max) {
    geometry.max_width = std::min<int>(limits.max->width, G_MAXSHORT);
    geometry.max_height = std::min<int>(limits.max->height, G_MAXSHORT);
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints != 0) gtk_window_set_geometry_hints(window, nullptr, &geometry, GdkWindowHints(hints));
  gtk_window_set_resizable(window, spec.resizable);
  return size;
}

// Placement, decorations and the window's states.
void apply_states(GtkWindow* window, const WindowSpec& spec, const std::optional<Opening>& opening) {
  // Where the core's rule puts it, else where the window manager does. A
  // Wayland compositor places windows itself and offers no way to ask for a
  // place.
  if (opening && opening->place.origin && !on_wayland(window)) {
    gtk_window_move(window, opening->place.origin->x, opening->place.origin->y);
  }

  gtk_window_set_decorated(window, spec.decorations);
  gtk_window_set_deletable(window, spec.closable);
  gtk_window_set_keep_above(window, spec.always_on_top);
  gtk_window_set_keep_below(window, spec.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window, spec.skip_taskbar);
  gtk_window_set_skip_pager_hint(window, spec.skip_taskbar);
  gtk_window_set_focus_on_map(window, spec.focus);
  gtk_window_set_accept_focus(window, spec.focusable);
  if (spec.visible_on_all_workspaces) gtk_window_stick(window);
  if (spec.maximized) gtk_window_maximize(window);
  if (spec.fullscreen) gtk_window_fullscreen(window);
  if (spec.theme) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", *spec.theme == Theme::dark,
                 nullptr);
  }
  if (spec.transparent) {
    GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(GTK_WIDGET(window)));
    if (visual != nullptr) gtk_widget_set_visual(GTK_WIDGET(window), visual);
    gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
  }
}

// The web view's settings from the window definition.
void apply_view_settings(WebKitWebView* view, const WindowSpec& spec) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  // Only `never` overrides the policy. In other cases WebKit's own default stays.
  if (render_policy().acceleration == Acceleration::never) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  webkit_settings_set_enable_developer_extras(settings, devtools_enabled(spec));
  webkit_settings_set_enable_javascript(settings, !spec.javascript_disabled);
  if (spec.user_agent) webkit_settings_set_user_agent(settings, spec.user_agent->c_str());
  if (spec.background_color || spec.transparent) {
    // Transparency wins over a background colour. The optional is read only when `transparent` is
    // false, and the outer condition then guarantees that it holds a value.
    Color c = spec.transparent ? Color{0, 0, 0, 0} : *spec.background_color;
    // GdkRGBA channels run from 0 to 1, so 255 becomes 1.0 and 51 becomes 0.2.
    GdkRGBA rgba{c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0};
    webkit_web_view_set_background_color(view, &rgba);
  }
  if (!spec.drag_drop_enabled) gtk_drag_dest_unset(GTK_WIDGET(view));
}

}  // namespace

std::vector<MonitorArea> monitor_areas(std::size_t& primary) {
  GdkDisplay* display = gdk_display_get_default();
  const int count = display != nullptr ? gdk_display_get_n_monitors(display) : 0;
  GdkMonitor* primary_monitor = primary_gdk_monitor();
  std::vector<MonitorArea> monitors;
  primary = 0;
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle bounds;
    GdkRectangle work;
    gdk_monitor_get_geometry(monitor, &bounds);
    gdk_monitor_get_workarea(monitor, &work);
    if (monitor == primary_monitor) primary = monitors.size();
    monitors.push_back(MonitorArea{.bounds = {bounds.x, bounds.y, bounds.width, bounds.height},
                                   .work = {work.x, work.y, work.width, work.height}});
  }
  return monitors;
}

// The display is tested at run time, because a build with Wayland support can also run on X11.
// Without that support the parameter is unused, hence the attribute.
bool on_wayland([[maybe_unused]] GtkWindow* window) {
#ifdef GDK_WINDOWING_WAYLAND
  return GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window)));
#else
  return false;
#endif
}

Result<Window*> Shell::create_window(const WindowSpec& spec) {
  if (find(spec.label) != nullptr) return Error{"two windows are labelled \"" + spec.label + "\""};
  Window* w = build_window(std::make_unique<Window>(*this, spec), nullptr);
  GtkWindow* window = w->window();
  gtk_window_set_title(window, spec.title.c_str());
  const std::optional<Opening> opening = placement(spec);
  const PixelSize size = apply_size(window, spec, opening);
  apply_states(window, spec, opening);
  if (spec.parent) {
    if (Window* parent = find(*spec.parent)) gtk_window_set_transient_for(window, parent->window());
  }
  if (!spec.resizable) gtk_widget_set_size_request(GTK_WIDGET(w->view()), size.width, size.height);
  webkit_web_view_load_uri(w->view(), page_address(facts_.assets, spec.url).c_str());
  if (spec.visible) gtk_widget_show(GTK_WIDGET(window));
  return w;
}

Window* Shell::build_window(std::unique_ptr<Window> owned, WebKitWebView* related) {
  Window* w = owned.get();
  const WindowSpec& spec = w->spec();
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  if (icon_ != nullptr) gtk_window_set_icon(window, icon_);
  if (spec.window_classname) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_window_set_wmclass(window, spec.window_classname->c_str(), spec.window_classname->c_str());
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  g_signal_connect(window, "realize", G_CALLBACK(on_realize), w);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), w);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), w);

  // The web view, with the bridge's two scripts and its message channel (of
  // its own: what the bridge admits is judged by this window's label). A
  // window a page opens shares its opener's engine process and session.
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  add_bridge_scripts(content, w);
  auto* view = WEBKIT_WEB_VIEW(
      related != nullptr
          ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager", content, nullptr)
          : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content, "is-ephemeral",
                         spec.incognito ? TRUE : FALSE, nullptr));
  g_object_unref(content);  // the web view holds it
  w->made(window, view);
  keep_navigations(w);
  apply_view_settings(view, spec);
  gtk_container_add(GTK_CONTAINER(window), attach(facts_, window, view));
  if (spec.zoom_hotkeys_enabled) enable_zoom_keys(view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), w);
  guard_against_file_drops(view, w->committed_uri(), kBridgeWorld);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), w);  // the one decide-policy handler
  windows_.push_back(std::move(owned));
  gtk_widget_show(GTK_WIDGET(view));
  return w;
}

// The window manager's close: the page is asked first (leave.cpp), which
// destroys the window once it may close.
gboolean Shell::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* w = static_cast<Window*>(data);
  if (w->spec().closable) close_by_user(w->view());
  return TRUE;
}

void Shell::on_destroy(GtkWidget*, gpointer data) {
  auto* w = static_cast<Window*>(data);
  Shell& shell = w->shell();
  w->destroyed();
  release_held(w);
  // The windows pages opened go with the last of the application's own.
  bool open = std::any_of(shell.windows_.begin(), shell.windows_.end(),
                          [](const auto& p) { return !p->closed() && !p->opened_by_page(); });
  if (open) return;
  for (const auto& p : shell.windows_) {
    if (!p->closed()) gtk_widget_destroy(GTK_WIDGET(p->window()));
  }
  gtk_main_quit();
}

void Shell::on_realize(GtkWidget* widget, gpointer data) {
  auto* w = static_cast<Window*>(data);
  const WindowAbilities can = window_abilities(w->spec());
  if (can == WindowAbilities{}) return;
  int functions = GDK_FUNC_MOVE;
  if (can.resizable) functions |= GDK_FUNC_RESIZE;
  if (can.minimizable) functions |= GDK_FUNC_MINIMIZE;
  if (can.maximizable) functions |= GDK_FUNC_MAXIMIZE;
  if (can.closable) functions |= GDK_FUNC_CLOSE;
  gdk_window_set_functions(gtk_widget_get_window(widget), GdkWMFunction(functions));
}

}  // namespace shell::gtk
