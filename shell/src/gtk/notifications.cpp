// The web application's notifications go to the desktop's notification
// service (org.freedesktop.Notifications on the session bus), named after
// the client and with its icon. Clicking one brings the window to the front
// and fires the page's onclick; closing it either side closes the other.
// The page's title and body are plain text, escaped for a service that
// reads markup (it says so in its capabilities, asked for each
// notification: the service may have been replaced since), and the body's
// first line names the origin of the page that showed it (the core's rule,
// web_app/notifications.hpp).
#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "behaviours.hpp"
#include "web_app/notifications.hpp"
#include "web_app/origin_bar.hpp"
#include "view.hpp"

namespace shell::gtk {

// The origin of the view's committed document: the address the web view
// reports may already be that of a load asked for and not yet begun.
struct Notifying {
  std::string committed_origin;
};

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";

// A notification the service shows, and the web view whose page made it.
struct Shown {
  WebKitNotification* notification = nullptr;  // referenced
  GWeakRef view{};
  std::string activation;  // the service's token for raising the window, when it gives one
  Shown() = default;
  Shown(const Shown&) = delete;
  Shown& operator=(const Shown&) = delete;
  ~Shown() {
    g_weak_ref_clear(&view);
    g_object_unref(notification);
  }
};

struct Service {
  GDBusConnection* bus = nullptr;
  std::map<guint32, std::unique_ptr<Shown>> shown;  // by the service's id
};

Service& service() {
  static auto* s = new Service;  // for the life of the process
  return *s;
}

// The shown notification of a page's notification, if the service has it.
std::map<guint32, std::unique_ptr<Shown>>::iterator find(WebKitNotification* notification) {
  auto& shown = service().shown;
  for (auto it = shown.begin(); it != shown.end(); ++it) {
    if (it->second->notification == notification) return it;
  }
  return shown.end();
}

// Brings the window of a clicked notification to the front. The click was
// the user's, in the service: its activation token (startup id on X11)
// vouches for that; without one, on X11 the server's present time does,
// since the window's own last user time predates the click.
void raise(GtkWindow* window, const std::string& activation) {
  if (!activation.empty()) {
    gtk_window_set_startup_id(window, activation.c_str());
    gtk_window_present(window);
    return;
  }
#ifdef GDK_WINDOWING_X11
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  if (native != nullptr && GDK_IS_X11_WINDOW(native)) {
    gtk_window_present_with_time(window, gdk_x11_get_server_time(native));
    return;
  }
#endif
  gtk_window_present(window);
}

void on_token(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
              gpointer) {
  guint32 id = 0;
  const gchar* token = nullptr;
  g_variant_get(parameters, "(u&s)", &id, &token);
  if (auto it = service().shown.find(id); it != service().shown.end()) it->second->activation = token;
}

void on_action(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
               gpointer) {
  guint32 id = 0;
  const gchar* action = nullptr;
  g_variant_get(parameters, "(u&s)", &id, &action);
  auto it = service().shown.find(id);
  if (it == service().shown.end() || g_strcmp0(action, "default") != 0) return;
  if (GObject* view = static_cast<GObject*>(g_weak_ref_get(&it->second->view))) {
    GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
    if (GTK_IS_WINDOW(window)) {
      gtk_window_deiconify(GTK_WINDOW(window));
      raise(GTK_WINDOW(window), it->second->activation);
    }
    g_object_unref(view);
  }
  webkit_notification_clicked(it->second->notification);
}

void on_closed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
               gpointer) {
  guint32 id = 0;
  guint32 reason = 0;
  g_variant_get(parameters, "(uu)", &id, &reason);
  auto it = service().shown.find(id);
  if (it == service().shown.end()) return;
  std::unique_ptr<Shown> gone = std::move(it->second);
  service().shown.erase(it);
  webkit_notification_close(gone->notification);  // the page's onclose
}

// The session bus, connected on the first notification.
GDBusConnection* bus() {
  Service& s = service();
  if (s.bus != nullptr) return s.bus;
  GError* error = nullptr;
  s.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (s.bus == nullptr) {
    g_printerr("%s: notifications need a session bus: %s\n", g_get_prgname(), error->message);
    g_error_free(error);
    return nullptr;
  }
  g_dbus_connection_signal_subscribe(s.bus, kService, kService, "ActionInvoked", kPath, nullptr,
                                     G_DBUS_SIGNAL_FLAGS_NONE, on_action, nullptr, nullptr);
  g_dbus_connection_signal_subscribe(s.bus, kService, kService, "ActivationToken", kPath, nullptr,
                                     G_DBUS_SIGNAL_FLAGS_NONE, on_token, nullptr, nullptr);
  g_dbus_connection_signal_subscribe(s.bus, kService, kService, "NotificationClosed", kPath, nullptr,
                                     G_DBUS_SIGNAL_FLAGS_NONE, on_closed, nullptr, nullptr);
  return s.bus;
}

// The application's icon as pixels ("image-data": width, height, row
// stride, alpha, bits per sample, channels, data), from the windows' icon.
void add_icon_pixels(GVariantBuilder& hints) {
  GList* icons = gtk_window_get_default_icon_list();
  if (icons != nullptr) {
    auto* icon = GDK_PIXBUF(icons->data);
    const guint8* pixels = gdk_pixbuf_read_pixels(icon);
    const gsize length = gdk_pixbuf_get_byte_length(icon);
    GVariant* data = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixels, length, 1);
    g_variant_builder_add(&hints, "{sv}", "image-data",
                          g_variant_new("(iiibii@ay)", gdk_pixbuf_get_width(icon), gdk_pixbuf_get_height(icon),
                                        gdk_pixbuf_get_rowstride(icon), gdk_pixbuf_get_has_alpha(icon),
                                        gdk_pixbuf_get_bits_per_sample(icon), gdk_pixbuf_get_n_channels(icon),
                                        data));
  }
  g_list_free(icons);
}

struct Pending {
  const Facts* facts;
  WebKitNotification* notification;  // referenced
  GWeakRef view;
  std::string origin;  // of the document that showed it
};

void send(Pending* pending, bool markup);

void on_notify_reply(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply == nullptr) {
    g_printerr("%s: the notification service did not take a notification: %s\n", g_get_prgname(), error->message);
    g_error_free(error);
  } else {
    guint32 id = 0;
    g_variant_get(reply, "(u)", &id);
    g_variant_unref(reply);
    auto shown = std::make_unique<Shown>();
    shown->notification = pending->notification;
    pending->notification = nullptr;
    g_weak_ref_init(&shown->view, nullptr);
    if (auto* view = static_cast<GObject*>(g_weak_ref_get(&pending->view))) {
      g_weak_ref_set(&shown->view, view);
      g_object_unref(view);
    }
    service().shown[id] = std::move(shown);
  }
  if (pending->notification != nullptr) g_object_unref(pending->notification);
  g_weak_ref_clear(&pending->view);
  delete pending;
}

// The page closed its notification: so does the service.
void on_page_closed(WebKitNotification* notification, gpointer) {
  auto it = find(notification);
  if (it == service().shown.end()) return;
  guint32 id = it->first;
  service().shown.erase(it);
  g_dbus_connection_call(bus(), kService, kPath, kService, "CloseNotification", g_variant_new("(u)", id), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

// A notification with the same tag as one shown replaces it.
guint32 replaced_id(WebKitNotification* notification) {
  const gchar* tag = webkit_notification_get_tag(notification);
  if (tag == nullptr || *tag == '\0') return 0;
  for (const auto& [id, shown] : service().shown) {
    if (g_strcmp0(webkit_notification_get_tag(shown->notification), tag) == 0) return id;
  }
  return 0;
}

// The service's capabilities: whether it reads markup. A service that
// cannot say is taken to read it, which at worst shows an entity as it is.
void on_capabilities(GObject* source, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  std::vector<std::string> capabilities;
  if (reply == nullptr) {
    g_error_free(error);
    capabilities.emplace_back(kBodyMarkupCapability);
  } else {
    GVariantIter* iter = nullptr;
    const gchar* capability = nullptr;
    g_variant_get(reply, "(as)", &iter);
    while (g_variant_iter_next(iter, "&s", &capability)) capabilities.emplace_back(capability);
    g_variant_iter_free(iter);
    g_variant_unref(reply);
  }
  send(static_cast<Pending*>(data), reads_markup(capabilities));
}

void send(Pending* pending, bool markup) {
  const Facts& facts = *pending->facts;
  WebKitNotification* notification = pending->notification;
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", "default");
  g_variant_builder_add(&actions, "s", "Open");
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(facts.identifier.c_str()));
  add_icon_pixels(hints);
  const gchar* title = webkit_notification_get_title(notification);
  const gchar* body = webkit_notification_get_body(notification);
  DesktopNotification shown =
      desktop_notification(title != nullptr ? title : "", body != nullptr ? body : "", pending->origin, markup);
  GVariant* parameters = g_variant_new("(susssasa{sv}i)", facts.product_name.c_str(), replaced_id(notification),
                                       facts.identifier.c_str(), shown.summary.c_str(), shown.body.c_str(),
                                       &actions, &hints, -1);
  g_dbus_connection_call(bus(), kService, kPath, kService, "Notify", parameters, G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_notify_reply, pending);
}

std::string& committed_origin(WebKitWebView* view) { return view_of(view).notifying->committed_origin; }

void on_commit(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const gchar* uri = webkit_web_view_get_uri(view);
  committed_origin(view) = document_origin_text(uri != nullptr ? uri : "");
}

gboolean on_show(WebKitWebView* view, WebKitNotification* notification, gpointer) {
  GDBusConnection* connection = bus();
  if (connection == nullptr) return TRUE;
  auto* pending = new Pending{&view_of(view).facts, WEBKIT_NOTIFICATION(g_object_ref(notification)),
                              {}, committed_origin(view)};
  g_weak_ref_init(&pending->view, view);
  g_signal_connect(notification, "closed", G_CALLBACK(on_page_closed), nullptr);
  g_dbus_connection_call(connection, kService, kPath, kService, "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_capabilities, pending);
  return TRUE;
}

}  // namespace

void handle_notifications(WebKitWebView* view) {
  view_of(view).notifying.make();
  g_signal_connect(view, "load-changed", G_CALLBACK(on_commit), nullptr);
  g_signal_connect(view, "show-notification", G_CALLBACK(on_show), nullptr);
}

}  // namespace shell::gtk
