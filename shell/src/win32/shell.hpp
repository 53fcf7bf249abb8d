// The running shell on Windows: the engine's environment, the windows, the
// bridge. Its parts live by concept: shell.cpp (the environment, the
// windows, one entry each, the bridge's requests), recovery.cpp (a failed
// engine process), new_windows.cpp (the windows pages open),
// host_queries.cpp (what bridge handlers ask about windows and the
// screen); backend.cpp starts it.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "start/app.hpp"
#include "bridge/bridge.hpp"
#include "web_app/recovery.hpp"
#include "win32/host_queries.hpp"
#include "win32/window.hpp"
#include "win32/runtime.hpp"
#include "win32/webview.hpp"

namespace shell::win32 {

// One window of the run as the shell keeps it: the native window with its
// web view, and what the bridge's handlers ask about it. The entry outlives
// its native window (hwnd null once destroyed) until the shell drops it.
class ShellWindow {
 public:
  explicit ShellWindow(std::unique_ptr<MainWindow> window)
      : window_(std::move(window)), queries_(window_->hwnd(), &window_->spec()) {}

  [[nodiscard]] MainWindow& native() const { return *window_; }
  [[nodiscard]] const bridge::WindowQueries& queries() const { return queries_; }
  // Opened by a page, rather than one of the configuration's windows.
  [[nodiscard]] bool opened_by_page() const { return window_->opened_by_page(); }
  [[nodiscard]] bool open() const { return window_->hwnd() != nullptr; }

 private:
  std::unique_ptr<MainWindow> window_;
  NativeWindowQueries queries_;
};

class Shell final : public bridge::Host, public BridgeEndpoint, public WindowOwner {
 public:
  // `data_folder` names the engine's folder under the local application data.
  Shell(App& app, RuntimeOverrides overrides, std::wstring data_folder);

  // The engine's environment, made on first use.
  Result<ICoreWebView2Environment*> environment(const WindowSpec& spec);
  [[nodiscard]] bool runtime_missing() const { return runtime_missing_; }

  // Creates, fills and shows the window of `spec`.
  Result<void> open_window(const WindowSpec& spec);

  // Why the run has to end, once the engine cannot go on.
  [[nodiscard]] const std::optional<std::string>& failure() const { return failure_; }
  // Closes every web view (its handlers, then its controller), as a
  // window's end would: a run that ends with a failure leaves no engine
  // behind it open.
  void close_webviews();

  // BridgeEndpoint
  std::string request(const bridge::Sender& sender, std::string_view text) override;
  void document_replaced(std::string_view label) override { bridge_.document_replaced(label); }
  void engine_failed(std::string_view label, EngineFailure failure,
                     const ICoreWebView2Environment* environment) override;  // recovery.cpp
  [[nodiscard]] std::size_t new_windows_open() const override;  // new_windows.cpp
  void open_new_window(NewWindowOrder order) override;          // new_windows.cpp
  [[nodiscard]] WebView* webview_in(HWND window) const override;  // new_windows.cpp

  // WindowOwner
  void window_opened(MainWindow& window) override {
    if (!window.opened_by_page()) ++open_windows_;
  }
  void window_destroyed(MainWindow& window) override;
  void recreate_engine() override;    // recovery.cpp
  void open_new_windows() override;  // new_windows.cpp

  // bridge::Host (host_queries.cpp)
  [[nodiscard]] std::vector<std::string> window_labels() const override;
  [[nodiscard]] const bridge::WindowQueries* window(std::string_view label) const override;
  [[nodiscard]] std::vector<bridge::Monitor> monitors() const override;
  [[nodiscard]] std::optional<bridge::Monitor> primary_monitor() const override;
  [[nodiscard]] std::optional<bridge::PhysicalPosition> cursor_position() const override;

 private:
  // The open window `label`, configured or opened by a page.
  ShellWindow* entry(std::string_view label) const;
  MainWindow* find(std::string_view label) const;
  // The configuration's windows, open or not.
  [[nodiscard]] std::vector<MainWindow*> configured_windows() const;
  // The open window `hwnd`, configured or opened by a page; new_windows.cpp.
  [[nodiscard]] const MainWindow* window_of(HWND hwnd) const;
  // new_windows.cpp
  Result<void> open_page_window(const NewWindowOrder& order);
  // Closes the windows pages opened, and answers the requests still waiting.
  void close_page_windows();
  // Keeps `window` for the rest of the run; the window kept.
  MainWindow& add(std::unique_ptr<MainWindow> window);
  // Ends the event loop; the run reports `why` and ends with status 101.
  void end_run(std::string why);

  App& app_;
  bridge::Bridge bridge_;
  RuntimeOverrides overrides_;
  std::wstring data_folder_;
  ComPtr<ICoreWebView2Environment> environment_;
  bool browser_process_ended_ = false;  // environment_'s browser process has been reported ended
  bool runtime_missing_ = false;
  FailurePolicy policy_;  // the browser process's failures (a render process's are its web view's)
  std::optional<std::string> failure_;
  int open_windows_ = 0;  // of the configured windows; destroying the last one ends the loop
  // The configuration's windows in the order they opened, and the windows
  // pages opened (closed ones until the next is made).
  std::vector<std::unique_ptr<ShellWindow>> windows_;
  std::deque<NewWindowOrder> pending_;  // requests waiting for their window
  unsigned page_windows_made_ = 0;
};

}  // namespace shell::win32
