#include "session.hpp"

#include <errno.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "shell.hpp"

namespace shell::gtk {

void Shell::close_all() {
  // Dialogs first: one that runs a loop of its own (the engine's print
  // dialog) would keep the event loop from ending after the last window.
  // A dialog is answered Cancel, which ends its loop, and whoever runs it
  // puts it away; each is held while the others go.
  GList* toplevels = gtk_window_list_toplevels();
  g_list_foreach(toplevels, [](gpointer window, gpointer) { g_object_ref(window); }, nullptr);
  for (GList* t = toplevels; t != nullptr; t = t->next) {
    auto* window = GTK_WINDOW(t->data);
    const bool ours = std::any_of(windows_.begin(), windows_.end(), [&](const auto& w) { return w->window() == window; });
    if (!ours && GTK_IS_DIALOG(window)) gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_CANCEL);
  }
  g_list_free_full(toplevels, g_object_unref);
  // Destroying a window is what a close the window manager asked for ends
  // in; the web view goes with it and the engine writes what it holds.
  for (const auto& w : windows_) {
    if (!w->closed()) gtk_widget_destroy(GTK_WIDGET(w->window()));
  }
}

void Shell::present() {
  for (const auto& w : windows_) {
    if (w->closed()) continue;
    gtk_window_deiconify(w->window());
    gtk_window_present(w->window());
    return;
  }
}

void close_on_signals(std::function<void()> close) {
  // Lives as long as the process: the sources are never removed.
  auto* shared = new std::function<void()>(std::move(close));
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    g_unix_signal_add(signal, [](gpointer data) -> gboolean {
      (*static_cast<std::function<void()>*>(data))();
      return G_SOURCE_CONTINUE;
    }, shared);
  }
}

SingleInstance::SingleInstance(const std::string& identifier) {
  if (!g_application_id_is_valid(identifier.c_str())) return;
  // GTK's application, not GIO's bare one: a later launch's activation then
  // carries its startup notification id (the launcher's DESKTOP_STARTUP_ID),
  // and this process hands it to the display before "activate", so that
  // presenting the window goes through the window system's own way of
  // passing the focus on (xdg-activation on Wayland, the startup id and its
  // time on X11) rather than anything the shell does itself.
  app_ = G_APPLICATION(gtk_application_new(identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  // Without a session bus GLib registers the application as a local one:
  // it is then the first and only instance as far as it knows.
  GError* error = nullptr;
  if (!g_application_register(app_, nullptr, &error)) {
    g_error_free(error);
    return;
  }
  remote_ = g_application_get_is_remote(app_);
  g_signal_connect(app_, "activate", G_CALLBACK(+[](GApplication*, gpointer data) {
    auto* self = static_cast<SingleInstance*>(data);
    if (self->present_) self->present_();
  }), this);
}

SingleInstance::~SingleInstance() {
  // GIO warns when a registered application is destroyed (it expects
  // g_application_run to end it); the process ends right after this, so
  // the object stays, reachable, to the end.
  [[maybe_unused]] static GApplication* kept = nullptr;
  if (app_ != nullptr) kept = app_;
}

void SingleInstance::activate_elsewhere() {
  if (app_ == nullptr || !remote_) return;
  g_application_activate(app_);
  if (GDBusConnection* bus = g_application_get_dbus_connection(app_)) g_dbus_connection_flush_sync(bus, nullptr, nullptr);
}

void SingleInstance::on_activate(std::function<void()> present) { present_ = std::move(present); }

Result<bool> hold_data_folder(const std::filesystem::path& folder) {
  const std::filesystem::path lock = folder / "instance.lock";
  int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return Error{"cannot open the lock file " + lock.string() + ": " + g_strerror(errno)};
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(fd);
    if (error == EWOULDBLOCK) return false;
    return Error{"cannot lock the file " + lock.string() + ": " + g_strerror(error)};
  }
  return true;  // the descriptor stays open, and the lock held, until the process ends
}

namespace {

// An exclusive lock on `fd` within `limit`. A wait past the limit goes on in
// its own thread: the lock is then taken late, and kept all the same.
bool lock_within(int fd, std::chrono::milliseconds limit) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  struct Wait {
    std::mutex mutex;
    std::condition_variable done;
    bool ended = false;
    bool locked = false;
  };
  auto wait = std::make_shared<Wait>();
  std::thread([fd, wait] {
    int status = 0;
    do status = flock(fd, LOCK_EX);
    while (status != 0 && errno == EINTR);
    const std::lock_guard hold(wait->mutex);
    wait->ended = true;
    wait->locked = status == 0;
    wait->done.notify_all();
  }).detach();
  std::unique_lock hold(wait->mutex);
  wait->done.wait_for(hold, limit, [&] { return wait->ended; });
  return wait->locked;
}

}  // namespace

Result<bool> wait_for_earlier_engine(const std::filesystem::path& folder, std::chrono::milliseconds limit) {
  const std::filesystem::path lock = folder / "engine.lock";
  // Not closed on exec: every process the engine starts holds the lock too,
  // so it is free only once the last of them has ended.
  int fd = open(lock.c_str(), O_RDWR | O_CREAT, 0600);
  if (fd < 0) return Error{"cannot open the lock file " + lock.string() + ": " + g_strerror(errno)};
  return lock_within(fd, limit);  // the descriptor stays open until the process ends
}

}  // namespace shell::gtk
