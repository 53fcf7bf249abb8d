// Creating the application's windows, each with its web view, and the
// window's own signals: close, destroy, realize, the zoom keys.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "decisions.hpp"
#include "render_policy.hpp"
#include "shell.hpp"

namespace shell::gtk {

Result<Window*> Shell::create_window(const WindowSpec& spec) {
  if (find(spec.label) != nullptr) return Error{"two windows are labelled \"" + spec.label + "\""};
  auto owned = std::make_unique<Window>(*this, spec);
  Window* w = owned.get();

  w->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  GtkWindow* window = w->window;
  gtk_window_set_title(window, spec.title.c_str());
  if (icon_ != nullptr) gtk_window_set_icon(window, icon_);
  if (spec.window_classname) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_window_set_wmclass(window, spec.window_classname->c_str(), spec.window_classname->c_str());
    G_GNUC_END_IGNORE_DEPRECATIONS
  }

  // Size, in logical pixels, which are GTK's own units.
  std::optional<LogicalSize> work_area;
  if (spec.prevent_overflow) {
    if (GdkMonitor* monitor = primary_gdk_monitor()) {
      GdkRectangle area;
      gdk_monitor_get_workarea(monitor, &area);
      work_area = LogicalSize{area.width, area.height};
    }
  }
  LogicalSize size = initial_size(spec, work_area);
  gtk_window_set_default_size(window, size.width, size.height);
  GdkGeometry geometry{};
  int hints = 0;
  if (spec.min_width || spec.min_height) {
    geometry.min_width = static_cast<int>(std::lround(spec.min_width.value_or(0)));
    geometry.min_height = static_cast<int>(std::lround(spec.min_height.value_or(0)));
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (spec.max_width || spec.max_height) {
    geometry.max_width = spec.max_width ? static_cast<int>(std::lround(*spec.max_width)) : G_MAXSHORT;
    geometry.max_height = spec.max_height ? static_cast<int>(std::lround(*spec.max_height)) : G_MAXSHORT;
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints != 0) gtk_window_set_geometry_hints(window, nullptr, &geometry, GdkWindowHints(hints));
  gtk_window_set_resizable(window, spec.resizable);

  // Placement: centred, or at x/y, or where the window manager puts it.
  if (spec.center) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  } else if (spec.x && spec.y) {
    gtk_window_move(window, static_cast<int>(std::lround(*spec.x)), static_cast<int>(std::lround(*spec.y)));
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
  if (spec.parent) {
    if (Window* parent = find(*spec.parent)) gtk_window_set_transient_for(window, parent->window);
  }
  if (spec.transparent) {
    GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(GTK_WIDGET(window)));
    if (visual != nullptr) gtk_widget_set_visual(GTK_WIDGET(window), visual);
    gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
  }
  g_signal_connect(window, "realize", G_CALLBACK(on_realize), w);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), w);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), w);

  // The web view, with the bridge's two scripts and its message channel.
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  add_bridge_scripts(content, w);
  w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                         content, "is-ephemeral", spec.incognito ? TRUE : FALSE, nullptr));
  g_object_unref(content);  // the web view holds it

  WebKitSettings* settings = webkit_web_view_get_settings(w->view);
  if (render_policy().acceleration == Acceleration::never) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  webkit_settings_set_enable_developer_extras(settings, spec.devtools.value_or(false));
  webkit_settings_set_enable_javascript(settings, !spec.javascript_disabled);
  if (spec.user_agent) webkit_settings_set_user_agent(settings, spec.user_agent->c_str());
  if (spec.background_color || spec.transparent) {
    Color c = spec.transparent ? Color{0, 0, 0, 0} : *spec.background_color;
    GdkRGBA rgba{c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0};
    webkit_web_view_set_background_color(w->view, &rgba);
  }
  if (!spec.drag_drop_enabled) gtk_drag_dest_unset(GTK_WIDGET(w->view));
  if (spec.zoom_hotkeys_enabled) g_signal_connect(w->view, "key-press-event", G_CALLBACK(on_key), w);
  if (!spec.resizable) gtk_widget_set_size_request(GTK_WIDGET(w->view), size.width, size.height);
  g_signal_connect(w->view, "load-changed", G_CALLBACK(on_load_changed), w);
  g_signal_connect(w->view, "decide-policy", G_CALLBACK(on_decide_policy), w);

  gtk_container_add(GTK_CONTAINER(window), attach(desktop_, window, w->view));
  windows_.push_back(std::move(owned));

  webkit_web_view_load_uri(w->view, page_uri(spec.url).c_str());
  gtk_widget_show(GTK_WIDGET(w->view));
  if (spec.visible) gtk_widget_show(GTK_WIDGET(window));
  return w;
}

gboolean Shell::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* w = static_cast<Window*>(data);
  return w->spec_.closable ? FALSE : TRUE;  // FALSE: go on and destroy it
}

void Shell::on_destroy(GtkWidget*, gpointer data) {
  auto* w = static_cast<Window*>(data);
  Shell& shell = w->shell_;
  w->closed = true;
  release_held(w);
  bool open = std::any_of(shell.windows_.begin(), shell.windows_.end(), [](const auto& p) { return !p->closed; });
  if (!open) gtk_main_quit();
}

void Shell::on_realize(GtkWidget* widget, gpointer data) {
  auto* w = static_cast<Window*>(data);
  const WindowSpec& spec = w->spec_;
  if (spec.minimizable && spec.maximizable && spec.closable && spec.resizable) return;
  int functions = GDK_FUNC_MOVE;
  if (spec.resizable) functions |= GDK_FUNC_RESIZE;
  if (spec.minimizable) functions |= GDK_FUNC_MINIMIZE;
  if (spec.maximizable && spec.resizable) functions |= GDK_FUNC_MAXIMIZE;
  if (spec.closable) functions |= GDK_FUNC_CLOSE;
  gdk_window_set_functions(gtk_widget_get_window(widget), GdkWMFunction(functions));
}

gboolean Shell::on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* w = static_cast<Window*>(data);
  if ((event->state & GDK_CONTROL_MASK) == 0) return FALSE;
  double zoom = webkit_web_view_get_zoom_level(w->view);
  switch (event->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      zoom = std::min(zoom * 1.1, 5.0);
      break;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
      zoom = std::max(zoom / 1.1, 0.2);
      break;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      zoom = 1.0;
      break;
    default:
      return FALSE;
  }
  webkit_web_view_set_zoom_level(w->view, zoom);
  return TRUE;
}

}  // namespace shell::gtk
