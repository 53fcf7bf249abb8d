/*
 * Keeps one engine environment for all windows and holds every window opened in the run. Opening a
 * window gets the environment, makes the native window, attaches a web view to it and only then
 * stores it in the list that label lookups search. Bridge requests come in from a web view, pass
 * through the bridge, and their events go out to other windows by label. The run ends through a
 * quit message, posted when the last configured window goes or when the engine cannot go on.
 */
#include "win32/shell.hpp"

#include <variant>

#include "win32/environment.hpp"
#include "win32/session.hpp"
#include "text/utf16.hpp"
#include "win32/transport.hpp"

namespace shell::win32 {

Shell::Shell(App& app, RuntimeOverrides overrides, std::wstring data_folder)
    : app_(app),
      bridge_(app.context(), user_dirs()),
      overrides_(std::move(overrides)),
      data_folder_(std::move(data_folder)) {}

// The first spec's browser arguments shape the environment; later specs get the same one and
// theirs are not read until recreate_engine resets it.
Result<ICoreWebView2Environment*> Shell::environment(const WindowSpec& spec) {
  if (!environment_) {
    auto made =
        create_environment(overrides_, data_folder_, widen(spec.additional_browser_args.value_or(std::string())));
    if (auto* error = std::get_if<EnvironmentError>(&made)) {
      runtime_missing_ = error->runtime_missing;
      return Error{error->description};
    }
    environment_ = std::get<ComPtr<ICoreWebView2Environment>>(std::move(made));
    // Cleared so that the new environment's own browser process failure is counted by
    // engine_failed.
    browser_process_ended_ = false;
  }
  return environment_.get();
}

Result<void> Shell::open_window(const WindowSpec& spec) {
  auto environment = this->environment(spec);
  if (!environment) return environment.error();
  auto window = MainWindow::create(app_.context(), spec, this);
  if (!window) return window.error();
  // Marked before the web view is made, so a later launch can already find this window while the
  // engine starts.
  mark_instance_window((*window)->hwnd(), app_.config().identifier);
  auto webview = attach_webview(app_, spec, (*window)->hwnd(), *environment, this);
  if (!webview) return webview.error();
  (*window)->hold(std::move(*webview));
  show(**window);
  add(std::move(*window));
  return {};
}

MainWindow& Shell::add(std::unique_ptr<MainWindow> window) {
  windows_.push_back(std::make_unique<ShellWindow>(std::move(window)));
  return windows_.back()->native();
}

// The last configured window's end ends the client, and with it every
// window a page opened.
void Shell::window_destroyed(MainWindow& window) {
  if (window.opened_by_page()) return;
  // With two configured windows, the first to go leaves 1 and returns; the second leaves 0 and
  // ends the loop.
  if (--open_windows_ > 0) return;
  close_page_windows();
  PostQuitMessage(0);
}

std::string Shell::request(const bridge::Sender& sender, std::string_view text) {
  bridge::Outcome outcome = bridge_.handle(sender, text, *this);
  // Events are posted before the reply is returned, and WebView::on_message posts that reply
  // afterwards. An event for a window that has closed or has no web view is dropped.
  for (const bridge::Delivery& d : outcome.deliveries) {
    if (MainWindow* w = find(d.webview_label); w && w->webview()) w->webview()->post(event_message(d.document, d.message));
  }
  return std::move(outcome.reply);
}

ShellWindow* Shell::entry(std::string_view label) const {
  for (const auto& w : windows_) {
    // Closed entries can stay in the list, so they are skipped here.
    if (w->open() && w->native().spec().label == label) return w.get();
  }
  return nullptr;
}

MainWindow* Shell::find(std::string_view label) const {
  ShellWindow* w = entry(label);
  return w != nullptr ? &w->native() : nullptr;
}

std::vector<MainWindow*> Shell::configured_windows() const {
  std::vector<MainWindow*> configured;
  for (const auto& w : windows_) {
    if (!w->opened_by_page()) configured.push_back(&w->native());
  }
  return configured;
}

void Shell::close_webviews() {
  for (MainWindow* w : configured_windows()) {
    if (w->webview()) w->webview()->close();
  }
}

void Shell::end_run(std::string why) {
  // The first reason is kept; later failures change nothing.
  if (failure_) return;
  failure_ = std::move(why);
  PostQuitMessage(1);
}

}  // namespace shell::win32
