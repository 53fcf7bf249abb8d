// What the bridge's handlers ask of the Linux backend: a window's title,
// sizes, positions and states, the monitors, the cursor, the user's folders.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "shell.hpp"
#include "web_app/window_rules.hpp"

namespace shell::gtk {

namespace fs = std::filesystem;

// GTK gives null for a window whose title was never set, and a std::string must not be built from
// null, so that case becomes an empty title.
std::string Window::title() const {
  const char* t = gtk_window_get_title(window_);
  return t ? t : "";
}
double Window::scale_factor() const { return gtk_widget_get_scale_factor(GTK_WIDGET(window_)); }
// GTK answers in logical pixels and leaves out the window manager's frame; physical_size turns the
// answer into device pixels.
bridge::PhysicalSize Window::inner_size() const {
  int w = 0, h = 0;
  gtk_window_get_size(window_, &w, &h);
  return physical_size(w, h);
}
namespace {

// The window with the window manager's frame, on the screen; nothing before
// the window is realised.
std::optional<GdkRectangle> frame_extents(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk == nullptr) return std::nullopt;
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdk, &frame);
  return frame;
}

}  // namespace

// Before the window is realised there is no frame to measure, so the answer falls back to the
// inner size.
bridge::PhysicalSize Window::outer_size() const {
  const std::optional<GdkRectangle> frame = frame_extents(window_);
  return frame ? physical_size(frame->width, frame->height) : inner_size();
}
// The origin is that of the window's content in root coordinates. An unrealised window reports 0,
// 0, and outer_position then gives the same through its fallback.
bridge::PhysicalPosition Window::inner_position() const {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  int x = 0, y = 0;
  if (gdk != nullptr) gdk_window_get_origin(gdk, &x, &y);
  return physical_position(x, y);
}
bridge::PhysicalPosition Window::outer_position() const {
  const std::optional<GdkRectangle> frame = frame_extents(window_);
  return frame ? physical_position(frame->x, frame->y) : inner_position();
}
bridge::WindowStates Window::states() const {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  // Without a GDK window no state bit is set, so an unrealised window counts as neither
  // fullscreen, minimized nor maximized.
  GdkWindowState state = gdk != nullptr ? gdk_window_get_state(gdk) : GdkWindowState(0);
  bridge::WindowStates s;
  s.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  s.minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  s.maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  s.focused = gtk_window_is_active(window_);
  s.decorated = gtk_window_get_decorated(window_);
  s.resizable = gtk_window_get_resizable(window_);
  // These two come from the window's spec, not from GTK or the window manager.
  const WindowAbilities abilities = window_abilities(spec_);
  s.maximizable = abilities.maximizable;
  s.minimizable = abilities.minimizable;
  s.closable = gtk_window_get_deletable(window_);
  s.visible = gtk_widget_get_visible(GTK_WIDGET(window_));
  s.enabled = gtk_widget_get_sensitive(GTK_WIDGET(window_));
  // Either source is enough: a window whose spec asks for it reports true even while the state
  // lacks the ABOVE bit.
  s.always_on_top = spec_.always_on_top || (state & GDK_WINDOW_STATE_ABOVE) != 0;
  return s;
}
// Dark means that the setting prefers it or that the theme's name ends in "-dark" or ":dark". The
// match heeds case: "Adwaita-dark" is dark by its name, a name ending in "-Dark" is not.
Theme Window::theme() const {
  GtkSettings* settings = gtk_widget_get_settings(GTK_WIDGET(window_));
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name, nullptr);
  bool dark = prefer_dark || (name != nullptr && g_str_has_suffix(name, "-dark")) ||
              (name != nullptr && g_str_has_suffix(name, ":dark"));
  // g_object_get handed over a copy of the name, which is freed only after the suffix tests;
  // g_free accepts null.
  g_free(name);
  return dark ? Theme::dark : Theme::light;
}

// Negative results are clamped to 0 before the cast, since -1 as an unsigned 32-bit number would
// be 4294967295. At scale 2, 800 x 600 becomes 1600 x 1200.
bridge::PhysicalSize Window::physical_size(int w, int h) const {
  double s = scale_factor();
  return {static_cast<std::uint32_t>(std::max(0L, std::lround(w * s))),
          static_cast<std::uint32_t>(std::max(0L, std::lround(h * s)))};
}
// Positions keep their sign, as a window may lie left of or above the origin: x = -10 at scale 2
// gives -20.
bridge::PhysicalPosition Window::physical_position(int x, int y) const {
  double s = scale_factor();
  return {static_cast<std::int32_t>(std::lround(x * s)), static_cast<std::int32_t>(std::lround(y * s))};
}

// Scales by the monitor's own factor, not by that of a window: a 1920 x 1080 geometry at scale 2
// is described as 3840 x 2160.
bridge::Monitor describe(GdkMonitor* monitor) {
  bridge::Monitor m;
  int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  m.position = {area.x * scale, area.y * scale};
  m.size = {static_cast<std::uint32_t>(area.width * scale), static_cast<std::uint32_t>(area.height * scale)};
  // The same rectangle is filled again, so the geometry must have been copied out by now. The work
  // area leaves out what panels and docks reserve.
  gdk_monitor_get_workarea(monitor, &area);
  m.work_position = {area.x * scale, area.y * scale};
  m.work_size = {static_cast<std::uint32_t>(area.width * scale), static_cast<std::uint32_t>(area.height * scale)};
  m.scale_factor = scale;
  if (const char* model = gdk_monitor_get_model(monitor)) m.name = model;
  return m;
}

// Gives nothing before the window is realised, or when GDK names no monitor for it.
std::optional<bridge::Monitor> Window::current_monitor() const {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (gdk == nullptr) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk);
  if (monitor == nullptr) return std::nullopt;
  return describe(monitor);
}

// The system's per-user folders, as GLib knows them.
bridge::UserDirs user_dirs() {
  bridge::UserDirs dirs;
  // A folder the system does not define (null or empty) gets no entry, so a lookup must expect a
  // missing name.
  auto put = [&](const char* name, const char* path) {
    if (path != nullptr && *path != '\0') dirs.folders.emplace(name, path);
  };
  put("Home", g_get_home_dir());
  put("Data", g_get_user_data_dir());
  put("LocalData", g_get_user_data_dir());
  put("Cache", g_get_user_cache_dir());
  put("Config", g_get_user_config_dir());
  put("Temp", g_get_tmp_dir());
  put("Runtime", g_getenv("XDG_RUNTIME_DIR"));
  put("Desktop", g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP));
  put("Document", g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS));
  put("Download", g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD));
  put("Audio", g_get_user_special_dir(G_USER_DIRECTORY_MUSIC));
  put("Picture", g_get_user_special_dir(G_USER_DIRECTORY_PICTURES));
  put("Public", g_get_user_special_dir(G_USER_DIRECTORY_PUBLIC_SHARE));
  put("Video", g_get_user_special_dir(G_USER_DIRECTORY_VIDEOS));
  put("Template", g_get_user_special_dir(G_USER_DIRECTORY_TEMPLATES));
  // This folder and the next are built from a base path, and neither is checked for existence.
  dirs.folders.emplace("Font", fs::path(g_get_user_data_dir()) / "fonts");
  dirs.folders.emplace("Executable", fs::path(g_get_home_dir()) / ".local" / "bin");
  std::error_code ec;
  // The link leads to the running executable, whose directory becomes "Resource". The error code
  // keeps a failed read from throwing; the entry is then left out.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) dirs.folders.emplace("Resource", exe.parent_path());
  // On failure this gives an empty path instead of throwing.
  dirs.cwd = fs::current_path(ec);
  return dirs;
}

// Closed windows can still be in the list, so they are skipped here as in find.
std::vector<std::string> Shell::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& w : windows_) {
    if (!w->closed()) labels.push_back(w->label());
  }
  return labels;
}

std::vector<bridge::Monitor> Shell::monitors() const {
  std::vector<bridge::Monitor> list;
  GdkDisplay* display = gdk_display_get_default();
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    list.push_back(describe(gdk_display_get_monitor(display, i)));
  }
  return list;
}
// GDK may know no primary monitor; the first one then stands in, and null is left for a display
// without monitors.
GdkMonitor* primary_gdk_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  return monitor;
}

std::optional<bridge::Monitor> Shell::primary_monitor() const {
  GdkMonitor* monitor = primary_gdk_monitor();
  if (monitor == nullptr) return std::nullopt;
  return describe(monitor);
}
std::optional<bridge::PhysicalPosition> Shell::cursor_position() const {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return std::nullopt;
  int x = 0, y = 0;
  GdkScreen* screen = nullptr;
  gdk_device_get_position(pointer, &screen, &x, &y);
  // The pointer's position is in logical pixels and is scaled by the monitor it is on: 500, 300 at
  // scale 2 gives 1000, 600.
  int scale = gdk_monitor_get_scale_factor(gdk_display_get_monitor_at_point(display, x, y));
  return bridge::PhysicalPosition{x * scale, y * scale};
}

// The window stays owned by the list, so the pointer must not outlive its entry there. An unknown
// label, or one that only a closed window has, gives null.
Window* Shell::find(std::string_view label) const {
  for (const auto& w : windows_) {
    if (!w->closed() && w->label() == label) return w.get();
  }
  return nullptr;
}

}  // namespace shell::gtk
