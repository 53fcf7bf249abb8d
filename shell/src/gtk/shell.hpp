// The Linux backend's objects: the shell (the engine's context, the windows,
// the bridge) and its windows, each with its one web view. Their parts live
// by concept: backend.cpp (start-up), window.cpp (creating windows and their
// signals), assets.cpp (the asset scheme), navigations.cpp (the order of a
// navigation's decision, what a commit records, the loader page's paint
// before a navigation away), transport.cpp (bridge messages in and events
// out), host_queries.cpp (what bridge handlers ask about windows, monitors
// and folders), new_windows.cpp (the windows pages open for themselves).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "start/app.hpp"
#include "bridge/bridge.hpp"
#include "behaviours.hpp"
#include "view.hpp"

namespace shell::gtk {

class Shell;

// What a window's navigations keep: what its commits record and the
// navigation held for the loader page's paint (navigations.cpp).
struct Navigations;

// One window of the application with its one web view, labelled alike.
// Each part of its state is changed by the file whose concept it is.
class Window final : public bridge::WindowQueries {
 public:
  // One of the application's windows, as defined.
  Window(Shell& shell, const WindowSpec& spec) : shell_(shell), spec_(spec) {}
  // A window a page opened for itself (new_windows.cpp), defined as its
  // opener's but for its label, which the bridge admits nothing from.
  Window(Shell& shell, std::unique_ptr<const WindowSpec> spec)
      : shell_(shell), page_spec_(std::move(spec)), spec_(*page_spec_) {}

  [[nodiscard]] Shell& shell() const { return shell_; }
  [[nodiscard]] const WindowSpec& spec() const { return spec_; }
  [[nodiscard]] const std::string& label() const { return spec_.label; }
  [[nodiscard]] bool opened_by_page() const { return page_spec_ != nullptr; }

  // The window and its web view, made once (window.cpp).
  [[nodiscard]] GtkWindow* window() const { return window_; }
  [[nodiscard]] WebKitWebView* view() const { return view_; }
  void made(GtkWindow* window, WebKitWebView* view) {
    window_ = window;
    view_ = view;
  }
  // Destroyed (window.cpp); the object stays for late callbacks.
  [[nodiscard]] bool closed() const { return closed_; }
  void destroyed() { closed_ = true; }

  // The web view of the window that opened this one, while it is there
  // (new_windows.cpp).
  [[nodiscard]] WebKitWebView* opener() const { return opener_; }
  void follow_opener(WebKitWebView* opener);

  // The web view's address at its last commit, and the rest of what its
  // navigations keep (navigations.cpp).
  [[nodiscard]] const std::string& committed_uri() const;
  [[nodiscard]] Part<Navigations>& navigations() { return navigations_; }

  // bridge::WindowQueries (host_queries.cpp)
  std::string title() const override;
  double scale_factor() const override;
  bridge::PhysicalSize inner_size() const override;
  bridge::PhysicalSize outer_size() const override;
  bridge::PhysicalPosition inner_position() const override;
  bridge::PhysicalPosition outer_position() const override;
  bridge::WindowStates states() const override;
  Theme theme() const override;
  std::optional<bridge::Monitor> current_monitor() const override;

 private:
  bridge::PhysicalSize physical_size(int w, int h) const;
  bridge::PhysicalPosition physical_position(int x, int y) const;

  Shell& shell_;
  std::unique_ptr<const WindowSpec> page_spec_;
  const WindowSpec& spec_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitWebView* opener_ = nullptr;  // a weak pointer
  bool closed_ = false;
  Part<Navigations> navigations_;
};

class Shell final : public bridge::Host, public PageWindows {
 public:
  explicit Shell(App& app) : app_(app) {}

  Result<void> start();

  // The session ends (session.cpp): every window closes, whatever its
  // definition says about closing, and the event loop ends after the last.
  void close_all();
  // A later launch asks for the application: its first open window comes to
  // the front.
  void present();

  // bridge::Host (host_queries.cpp)
  std::vector<std::string> window_labels() const override;
  const bridge::WindowQueries* window(std::string_view label) const override { return find(label); }
  std::vector<bridge::Monitor> monitors() const override;
  std::optional<bridge::Monitor> primary_monitor() const override;
  std::optional<bridge::PhysicalPosition> cursor_position() const override;

  // PageWindows (new_windows.cpp)
  WebKitWebView* open(WebKitWebView* opener, const std::string& address) override;
  void show(WebKitWebView* view, const RequestedGeometry& requested) override;
  std::size_t open_count() const override;
  WebKitWebView* download_started(WebKitWebView* view) override;

 private:
  Window* find(std::string_view label) const;

  Result<void> create_context();
  void register_asset_scheme();
  Result<Window*> create_window(const WindowSpec& spec);
  // The window and its web view (related to `related`, when a page opens
  // it), with every behaviour; neither shown nor loading yet.
  Window* build_window(std::unique_ptr<Window> owned, WebKitWebView* related);
  Window* of_view(WebKitWebView* view) const;
  void add_bridge_scripts(WebKitUserContentManager* content, Window* w);
  void deliver(const std::vector<bridge::Delivery>& deliveries);

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data);
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer data);
  // Makes what the window's navigations keep (navigations.cpp).
  static void keep_navigations(Window* w);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
  static void watch_first_paint(Window* w);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data);
  static bool hold(Window* w, WebKitPolicyDecision* decision, WebKitNavigationAction* action);
  static void release_held(Window* w);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data);
  static void on_destroy(GtkWidget*, gpointer data);
  static void on_realize(GtkWidget* widget, gpointer data);

  App& app_;
  WebKitWebContext* context_ = nullptr;
  WebKitWebsiteDataManager* data_manager_ = nullptr;
  std::vector<std::unique_ptr<Window>> windows_;
  std::unique_ptr<bridge::Bridge> bridge_;
  GdkPixbuf* icon_ = nullptr;
  Facts facts_;
  unsigned page_windows_made_ = 0;  // names each window a page opens
};

// The primary monitor, else the first one; nothing without a monitor.
GdkMonitor* primary_gdk_monitor();

// The display's monitors as the core's rules take them, in GTK's logical
// pixels; `primary` indexes the primary one (window.cpp).
std::vector<MonitorArea> monitor_areas(std::size_t& primary);

// Whether the window is on a Wayland compositor, which places windows
// itself and takes no place asked for.
bool on_wayland(GtkWindow* window);

// A monitor as the bridge describes it, in physical pixels.
bridge::Monitor describe(GdkMonitor* monitor);

// The system's per-user folders, as GLib knows them.
bridge::UserDirs user_dirs();

}  // namespace shell::gtk
