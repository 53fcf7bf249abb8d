// The Linux backend's start: the engine's context with the application's
// per-user data, the start-up windows, the bridge, and the event loop.
#include <filesystem>
#include <string>

#include "start/backend.hpp"
#include "render_policy.hpp"
#include "session.hpp"
#include "shell.hpp"
#include "start/app_identity.hpp"
#include "serving/origin_rules.hpp"

namespace shell::gtk {

namespace fs = std::filesystem;

namespace {

// Storage an earlier launch's engine has not written yet would be missing
// from this launch, or written over by it. Its processes end within moments
// of their client; the limit is there for one that, for whatever reason,
// does not.
void wait_for_engine_of_earlier_launch(const fs::path& data) {
  constexpr std::chrono::seconds kLimit{10};
  Result<bool> waited = wait_for_earlier_engine(data, kLimit);
  if (!waited.ok()) {
    g_printerr("%s: %s; starting without knowing whether an earlier run's engine has ended\n", g_get_prgname(),
               waited.error().message.c_str());
  } else if (!*waited) {
    g_printerr("%s: an earlier run's engine still uses %s after %lld s; starting beside it\n", g_get_prgname(),
               data.c_str(), static_cast<long long>(kLimit.count()));
  }
}

}  // namespace

Result<void> Shell::create_context() {
  Result<std::string> folder = data_folder_name(app_.config().identifier);
  if (!folder.ok()) return folder.error();
  fs::path data = fs::path(g_get_user_data_dir()) / *folder;
  fs::path cache = fs::path(g_get_user_cache_dir()) / *folder;
  for (const fs::path& dir : {data, cache}) {
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) {
      return Error{"cannot create the folder " + dir.string() + ": " + g_strerror(errno)};
    }
  }
  Result<bool> held = hold_data_folder(data);
  if (held.ok() && *held) {
    wait_for_engine_of_earlier_launch(data);
    data_manager_ = webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory",
                                                    cache.c_str(), nullptr);
    context_ = webkit_web_context_new_with_website_data_manager(data_manager_);
    // The web application's login lives in its cookies: keep them on disk.
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data_manager_),
                                                 (data / "cookies.sqlite").c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  } else {
    // Another process of the application (started where no session bus
    // makes launches meet) writes the folder, or nothing can keep one out:
    // this one keeps its data in memory and leaves the folder alone, and
    // says why.
    if (held.ok()) {
      g_printerr("%s: another instance uses %s; this one keeps no data after it ends\n", g_get_prgname(),
                 data.c_str());
    } else {
      g_printerr("%s: %s; this run keeps no data after it ends\n", g_get_prgname(), held.error().message.c_str());
    }
    data_manager_ = webkit_website_data_manager_new_ephemeral();
    context_ = webkit_web_context_new_with_website_data_manager(data_manager_);
  }

  Result<AssetOrigin> assets = asset_origin(AssetServing::custom_scheme, app_.config().identifier);
  if (!assets.ok()) return assets.error();
  client_.assets = std::move(*assets);
  client_.web_app = web_app_address(app_.config());
  client_.product_name = app_name(app_.config());
  client_.identifier = app_.config().identifier;
  client_.windows = this;
  register_asset_scheme();
  handle_downloads(client_, context_);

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

}  // namespace shell::gtk

namespace shell::backend {

Result<int> run(App& app) {
  // Before GTK and the engine start (and while this is the only thread): the
  // engine reads its compositing variable when it first sets up rendering.
  gtk::apply_render_environment(gtk::render_policy());
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    return Error{std::string("cannot open the display") + (display ? std::string(" ") + display : std::string()) +
                 ": the window system is not available"};
  }
  // A launch while the application runs in this session brings that
  // window to the front and ends here.
  gtk::SingleInstance instance(app.config().identifier);
  if (instance.elsewhere()) {
    instance.activate_elsewhere();
    return 0;
  }
  // Lives until the process ends (the loop's end exits from inside); held
  // here, so that it is reachable to the end rather than leaked.
  static gtk::Shell* shell = nullptr;
  shell = new gtk::Shell(app);
  Result<void> started = shell->start();
  if (!started.ok()) return report_setup_failure(started.error().message);
  instance.on_activate([] { shell->present(); });
  gtk::close_on_signals([] { shell->close_all(); });
  app.context().assets->setup();
  Result<void> hook = app.call_setup_hook();
  if (!hook.ok()) return report_setup_failure(hook.error().message);
  gtk_main();
  return 0;
}

}  // namespace shell::backend
