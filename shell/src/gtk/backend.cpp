// The Linux backend: GTK 3 windows with a WebKitGTK web view each, the
// shell's asset scheme, the engine's per-user data, and the bridge's
// transport.
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backend.hpp"
#include "bridge/scripts.hpp"
#include "decisions.hpp"
#include "render_policy.hpp"
#include "shell/bridge.hpp"

namespace shell::backend {
namespace {

namespace fs = std::filesystem;

// Long enough for a loaded machine to paint the page, short enough that a
// page that never paints does not keep the user waiting.
constexpr guint kHoldLimitMs = 1000;

class Shell;

// One window of the application with its one web view, labelled alike.
class Window final : public bridge::WindowQueries {
 public:
  Window(Shell& shell, const WindowSpec& spec) : shell_(shell), spec_(spec) {}

  Shell& shell_;
  const WindowSpec& spec_;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  std::string committed_uri;  // the web view's address at its last commit
  unsigned document = 0;      // counts commits, so that a late answer finds its document
  bool painted = false;       // the committed document has been painted once
  bool closed = false;        // destroyed; the object stays for late callbacks
  // A navigation away from one of the shell's pages, held until that page
  // has been painted once, and the limit's timer.
  WebKitPolicyDecision* held = nullptr;
  guint hold_limit = 0;

  [[nodiscard]] const std::string& label() const { return spec_.label; }

  std::string title() const override {
    const char* t = gtk_window_get_title(window);
    return t ? t : "";
  }
  double scale_factor() const override { return gtk_widget_get_scale_factor(GTK_WIDGET(window)); }
  bridge::PhysicalSize inner_size() const override {
    int w = 0, h = 0;
    gtk_window_get_size(window, &w, &h);
    return physical_size(w, h);
  }
  bridge::PhysicalSize outer_size() const override {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    if (gdk == nullptr) return inner_size();
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    return physical_size(frame.width, frame.height);
  }
  bridge::PhysicalPosition inner_position() const override {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    int x = 0, y = 0;
    if (gdk != nullptr) gdk_window_get_origin(gdk, &x, &y);
    return physical_position(x, y);
  }
  bridge::PhysicalPosition outer_position() const override {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    if (gdk == nullptr) return inner_position();
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    return physical_position(frame.x, frame.y);
  }
  bridge::WindowStates states() const override {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    GdkWindowState state = gdk != nullptr ? gdk_window_get_state(gdk) : GdkWindowState(0);
    bridge::WindowStates s;
    s.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    s.minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    s.maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    s.focused = gtk_window_is_active(window);
    s.decorated = gtk_window_get_decorated(window);
    s.resizable = gtk_window_get_resizable(window);
    s.maximizable = spec_.maximizable && spec_.resizable;
    s.minimizable = spec_.minimizable;
    s.closable = gtk_window_get_deletable(window);
    s.visible = gtk_widget_get_visible(GTK_WIDGET(window));
    s.enabled = gtk_widget_get_sensitive(GTK_WIDGET(window));
    s.always_on_top = spec_.always_on_top || (state & GDK_WINDOW_STATE_ABOVE) != 0;
    return s;
  }
  Theme theme() const override {
    GtkSettings* settings = gtk_widget_get_settings(GTK_WIDGET(window));
    gboolean prefer_dark = FALSE;
    gchar* name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name, nullptr);
    bool dark = prefer_dark || (name != nullptr && g_str_has_suffix(name, "-dark")) ||
                (name != nullptr && g_str_has_suffix(name, ":dark"));
    g_free(name);
    return dark ? Theme::dark : Theme::light;
  }
  std::optional<bridge::Monitor> current_monitor() const override;

 private:
  bridge::PhysicalSize physical_size(int w, int h) const {
    double s = scale_factor();
    return {static_cast<std::uint32_t>(std::max(0L, std::lround(w * s))),
            static_cast<std::uint32_t>(std::max(0L, std::lround(h * s)))};
  }
  bridge::PhysicalPosition physical_position(int x, int y) const {
    double s = scale_factor();
    return {static_cast<std::int32_t>(std::lround(x * s)), static_cast<std::int32_t>(std::lround(y * s))};
  }
};

bridge::Monitor describe(GdkMonitor* monitor) {
  bridge::Monitor m;
  int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  m.position = {area.x * scale, area.y * scale};
  m.size = {static_cast<std::uint32_t>(area.width * scale), static_cast<std::uint32_t>(area.height * scale)};
  gdk_monitor_get_workarea(monitor, &area);
  m.work_position = {area.x * scale, area.y * scale};
  m.work_size = {static_cast<std::uint32_t>(area.width * scale), static_cast<std::uint32_t>(area.height * scale)};
  m.scale_factor = scale;
  if (const char* model = gdk_monitor_get_model(monitor)) m.name = model;
  return m;
}

std::optional<bridge::Monitor> Window::current_monitor() const {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk == nullptr) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk);
  if (monitor == nullptr) return std::nullopt;
  return describe(monitor);
}

// The system's per-user folders, as GLib knows them.
bridge::UserDirs user_dirs() {
  bridge::UserDirs dirs;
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
  dirs.folders.emplace("Font", fs::path(g_get_user_data_dir()) / "fonts");
  dirs.folders.emplace("Executable", fs::path(g_get_home_dir()) / ".local" / "bin");
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) dirs.folders.emplace("Resource", exe.parent_path());
  dirs.cwd = fs::current_path(ec);
  return dirs;
}

class Shell final : public bridge::Host {
 public:
  explicit Shell(App& app) : app_(app) {}

  Result<void> start();

  std::vector<std::string> window_labels() const override {
    std::vector<std::string> labels;
    for (const auto& w : windows_) {
      if (!w->closed) labels.push_back(w->label());
    }
    return labels;
  }
  const bridge::WindowQueries* window(std::string_view label) const override { return find(label); }
  std::vector<bridge::Monitor> monitors() const override {
    std::vector<bridge::Monitor> list;
    GdkDisplay* display = gdk_display_get_default();
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
      list.push_back(describe(gdk_display_get_monitor(display, i)));
    }
    return list;
  }
  std::optional<bridge::Monitor> primary_monitor() const override {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr) return std::nullopt;
    return describe(monitor);
  }
  std::optional<bridge::PhysicalPosition> cursor_position() const override {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr) return std::nullopt;
    int x = 0, y = 0;
    GdkScreen* screen = nullptr;
    gdk_device_get_position(pointer, &screen, &x, &y);
    int scale = gdk_monitor_get_scale_factor(gdk_display_get_monitor_at_point(display, x, y));
    return bridge::PhysicalPosition{x * scale, y * scale};
  }

 private:
  Window* find(std::string_view label) const {
    for (const auto& w : windows_) {
      if (!w->closed && w->label() == label) return w.get();
    }
    return nullptr;
  }

  Result<void> create_context();
  Result<Window*> create_window(const WindowSpec& spec);
  void deliver(const std::vector<bridge::Delivery>& deliveries);

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data);
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer data);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data);
  static void release_held(Window* w);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data);
  static void on_destroy(GtkWidget*, gpointer data);
  static void on_realize(GtkWidget* widget, gpointer data);
  static gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer data);

  App& app_;
  WebKitWebContext* context_ = nullptr;
  WebKitWebsiteDataManager* data_manager_ = nullptr;
  std::vector<std::unique_ptr<Window>> windows_;
  std::unique_ptr<bridge::Bridge> bridge_;
  GdkPixbuf* icon_ = nullptr;
};

Result<void> Shell::create_context() {
  const std::string& identifier = app_.config().identifier;
  if (identifier.empty() || identifier.find('/') != std::string::npos || identifier == "." ||
      identifier == "..") {
    return Error{"the application identifier \"" + identifier + "\" cannot name a folder"};
  }
  fs::path data = fs::path(g_get_user_data_dir()) / identifier;
  fs::path cache = fs::path(g_get_user_cache_dir()) / identifier;
  for (const fs::path& dir : {data, cache}) {
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) {
      return Error{"cannot create the folder " + dir.string() + ": " + g_strerror(errno)};
    }
  }
  data_manager_ = webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory",
                                                  cache.c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(data_manager_);
  // The web application's login lives in its cookies: keep them on disk.
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data_manager_),
                                               (data / "cookies.sqlite").c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

  std::string scheme(gtk::kAssetScheme);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  // Secure and CORS-enabled like https; local, so that remote pages can
  // neither navigate to the shell's pages nor frame them.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_local(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(context_, scheme.c_str(), on_scheme_request, this, nullptr);

  const Image& image = app_.context().window_icon;
  if (image.width > 0 && image.height > 0 && image.rgba.size() >= std::size_t{image.width} * image.height * 4) {
    // Refers to the constant pixels in place.
    icon_ = gdk_pixbuf_new_from_data(image.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                     static_cast<int>(image.height), static_cast<int>(image.width * 4), nullptr,
                                     nullptr);
    gtk_window_set_default_icon(icon_);
  }
  return {};
}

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
  std::optional<gtk::LogicalSize> work_area;
  if (spec.prevent_overflow) {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (monitor != nullptr) {
      GdkRectangle area;
      gdk_monitor_get_workarea(monitor, &area);
      work_area = gtk::LogicalSize{area.width, area.height};
    }
  }
  gtk::LogicalSize size = gtk::initial_size(spec, work_area);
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
  g_signal_connect(content, (std::string("script-message-with-reply-received::") + gtk::kBridgeChannel).c_str(),
                   G_CALLBACK(on_message), w);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, gtk::kBridgeChannel,
                                                                         gtk::kBridgeWorld);
  WebKitUserScript* invoke =
      webkit_user_script_new(bridge::page_script(bridge::PageScript::invoke).c_str(),
                             WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                             nullptr, nullptr);
  WebKitUserScript* transport = webkit_user_script_new_for_world(
      bridge::page_script(bridge::PageScript::transport_webkit).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, gtk::kBridgeWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, transport);
  webkit_user_content_manager_add_script(content, invoke);
  webkit_user_script_unref(transport);
  webkit_user_script_unref(invoke);

  w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                         content, "is-ephemeral", spec.incognito ? TRUE : FALSE, nullptr));
  g_object_unref(content);  // the web view holds it

  WebKitSettings* settings = webkit_web_view_get_settings(w->view);
  if (gtk::render_policy().acceleration == gtk::Acceleration::never) {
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

  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(w->view));
  windows_.push_back(std::move(owned));

  webkit_web_view_load_uri(w->view, gtk::page_uri(spec.url).c_str());
  gtk_widget_show(GTK_WIDGET(w->view));
  if (spec.visible) gtk_widget_show(GTK_WIDGET(window));
  return w;
}

Result<void> Shell::start() {
  Result<void> context = create_context();
  if (!context.ok()) return context;
  const AppConfig& config = app_.config();
  if (const auto& proxy = config.app.windows.empty() ? std::nullopt : config.app.windows.front().proxy_url) {
    WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(proxy->href().c_str(), nullptr);
    webkit_website_data_manager_set_network_proxy_settings(data_manager_, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
    webkit_network_proxy_settings_free(settings);
  }
  for (const WindowSpec& spec : config.app.windows) {
    if (!spec.create) continue;
    Result<Window*> created = create_window(spec);
    if (!created.ok()) return created.error();
  }
  // After the web views have started loading: nothing here delays them.
  bridge_ = std::make_unique<bridge::Bridge>(app_.context(), user_dirs());
  return {};
}

void Shell::deliver(const std::vector<bridge::Delivery>& deliveries) {
  for (const bridge::Delivery& d : deliveries) {
    Window* w = find(d.webview_label);
    if (w == nullptr) continue;
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&args, "{sv}", "target", g_variant_new_string(d.document.c_str()));
    g_variant_builder_add(&args, "{sv}", "message", g_variant_new_string(d.message.c_str()));
    // Runs in the shell's world of the top-level document, which hands the
    // event on only if it is the document that listened.
    webkit_web_view_call_async_javascript_function(w->view, "__shellDeliver(target, message);", -1,
                                                   g_variant_builder_end(&args), gtk::kBridgeWorld, nullptr,
                                                   nullptr, nullptr, nullptr);
  }
}

void Shell::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  std::optional<std::string> target = gtk::asset_request_target(webkit_uri_scheme_request_get_uri(request));
  std::optional<AssetResponse> response;
  if (target) {
    response = serve_asset(*shell->app_.context().assets, *target, gtk::kAssetOrigin,
                           shell->app_.config().app.security);
  }
  if (!response) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  std::size_t length = response->body.size();
  GBytes* bytes = g_bytes_new(response->body.data(), length);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* reply = webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
  webkit_uri_scheme_response_set_status(reply, static_cast<guint>(response->status), nullptr);
  webkit_uri_scheme_response_set_content_type(reply, response->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response->headers) {
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) continue;  // set above
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(reply, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, reply);
  g_object_unref(reply);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

gboolean Shell::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto* w = static_cast<Window*>(data);
  Shell& shell = w->shell_;
  std::string answer;
  if (!jsc_value_is_string(value)) {
    answer = bridge::malformed_reply("the message is not a text");
  } else {
    char* text = jsc_value_to_string(value);
    Result<gtk::Envelope> envelope = gtk::parse_envelope(text);
    g_free(text);
    if (!envelope.ok()) {
      answer = bridge::malformed_reply(envelope.error().message);
    } else {
      bridge::Sender sender{.window_label = w->label(),
                            .webview_label = w->label(),
                            .origin = gtk::sender_origin(*envelope, w->committed_uri),
                            .document = envelope->document};
      bridge::Outcome outcome = shell.bridge_->handle(sender, envelope->request, shell);
      answer = std::move(outcome.reply);
      shell.deliver(outcome.deliveries);
    }
  }
  // The reply reaches only the document that sent the message; WebKit drops
  // it if that document is gone.
  JSCValue* result = jsc_value_new_string(jsc_value_get_context(value), answer.c_str());
  webkit_script_message_reply_return_value(reply, result);
  g_object_unref(result);
  return TRUE;
}

void Shell::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* w = static_cast<Window*>(data);
  if (event == WEBKIT_LOAD_FINISHED) {
    // One of the shell's pages: learn when it has been painted, so that a
    // navigation away from it may go on (see hold_navigation). The answer
    // leaves from the next frame's animation callback, before that frame's
    // paint; the engine takes the navigation's go-ahead only after the
    // frame, so the page is painted by then.
    if (!gtk::asset_request_target(w->committed_uri)) return;
    struct Ask {
      Window* window;
      unsigned document;
    };
    webkit_web_view_call_async_javascript_function(
        view, "await new Promise(r => requestAnimationFrame(r));", -1, nullptr, gtk::kBridgeWorld, nullptr,
        nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Ask> ask(static_cast<Ask*>(data));
          GError* error = nullptr;
          JSCValue* value =
              webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
          if (value != nullptr) g_object_unref(value);
          if (error != nullptr) {
            g_error_free(error);  // the page is gone or never painted: the limit lets a held navigation go
            return;
          }
          if (ask->window->document != ask->document) return;
          ask->window->painted = true;
          release_held(ask->window);
        },
        new Ask{w, w->document});
    return;
  }
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  w->committed_uri = uri ? uri : "";
  ++w->document;
  w->painted = false;
  if (w->shell_.bridge_) w->shell_.bridge_->document_replaced(w->label());
}

// A navigation away from one of the shell's pages waits until that page has
// been painted once (see hold_navigation): one frame after its load has
// finished, and never longer than kHoldLimitMs.
gboolean Shell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data) {
  auto* w = static_cast<Window*>(data);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION || w->held != nullptr) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (target == nullptr || !gtk::hold_navigation(w->committed_uri, target, w->painted)) return FALSE;
  w->held = WEBKIT_POLICY_DECISION(g_object_ref(decision));
  // WebKit does not say which frame a navigation is for: a frame's load
  // held here would keep its page from finishing, so the hold is short.
  w->hold_limit = g_timeout_add(kHoldLimitMs, [](gpointer data) -> gboolean {
    auto* w = static_cast<Window*>(data);
    w->hold_limit = 0;
    release_held(w);
    return G_SOURCE_REMOVE;
  }, w);
  return TRUE;
}

void Shell::release_held(Window* w) {
  if (w->held == nullptr) return;
  if (w->hold_limit != 0) {
    g_source_remove(w->hold_limit);
    w->hold_limit = 0;
  }
  if (w->closed) {
    g_object_unref(w->held);
    w->held = nullptr;
    return;
  }
  WebKitPolicyDecision* decision = w->held;
  w->held = nullptr;
  webkit_policy_decision_use(decision);
  g_object_unref(decision);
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

}  // namespace

Result<int> run(App& app) {
  // Before GTK and the engine start (and while this is the only thread): the
  // engine reads its compositing variable when it first sets up rendering.
  gtk::apply_render_environment(gtk::render_policy());
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    return Error{std::string("cannot open the display") + (display ? std::string(" ") + display : std::string()) +
                 ": the window system is not available"};
  }
  // Lives until the process ends: the loop's end exits from inside.
  auto* shell = new Shell(app);
  Result<void> started = shell->start();
  if (!started.ok()) return setup_failed(started.error().message);
  app.context().assets->setup();
  Result<void> hook = app.call_setup_hook();
  if (!hook.ok()) return setup_failed(hook.error().message);
  gtk_main();
  return 0;
}

}  // namespace shell::backend
