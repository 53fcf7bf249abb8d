// A native top-level window made from a WindowSpec, holding one web view,
// and its window procedure.
#pragma once

#include <windows.h>

#include <memory>

#include "shell/context.hpp"
#include "shell/result.hpp"
#include "win32/webview.hpp"
#include "win32/geometry.hpp"

namespace shell::win32 {

class MainWindow;

// Posted to a window when the engine has to be made again; handled from
// the loop, outside the engine's own callback.
inline constexpr UINT kRecreateEngine = WM_APP + 1;
// Posted to a window when its web view has a permission request to put to
// the user: the question comes from the loop, never inside the engine's
// callback.
inline constexpr UINT kPermissionQuestion = WM_APP + 2;
// Posted to a window whose page asked for new windows: the shell makes them
// from the loop, outside the engine's event.
inline constexpr UINT kOpenNewWindows = WM_APP + 3;

// What a window tells the shell that owns it, from its window procedure.
class WindowOwner {
 public:
  virtual ~WindowOwner() = default;
  // The native window exists.
  virtual void window_opened(MainWindow& window) = 0;
  // It is being destroyed; its web view is closed already.
  virtual void window_destroyed(MainWindow& window) = 0;
  // kRecreateEngine arrived.
  virtual void recreate_engine() = 0;
  // kOpenNewWindows arrived.
  virtual void open_new_windows() = 0;
};

class MainWindow {
 public:
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Creates the window hidden, sized and placed for the monitor it opens
  // on, with the context's window icon. The minimum and maximum sizes hold
  // while it lives (WM_GETMINMAXINFO); `owner` hears of its opening and its
  // end.
  static Result<std::unique_ptr<MainWindow>> create(const AppContext& context, const WindowSpec& spec,
                                                    WindowOwner* owner = nullptr);
  // The same for a window a page opened, which keeps its definition, at
  // `placement`.
  static Result<std::unique_ptr<MainWindow>> create_for_page(const AppContext& context,
                                                             std::unique_ptr<WindowSpec> spec, WindowOwner* owner,
                                                             const WindowPlacement& placement);

  // Its definition: the configuration's, which outlives the window, or the
  // one a page's window keeps.
  [[nodiscard]] const WindowSpec& spec() const { return *spec_; }
  [[nodiscard]] bool opened_by_page() const { return page_spec_ != nullptr; }
  [[nodiscard]] const WindowStyles& styles() const { return styles_; }
  // Null once the native window is destroyed.
  [[nodiscard]] HWND hwnd() const { return hwnd_; }
  [[nodiscard]] WebView* webview() const { return webview_.get(); }
  // The web view put into it, or none (the engine is being made again).
  void hold(std::unique_ptr<WebView> webview) { webview_ = std::move(webview); }

 private:
  MainWindow(const AppContext& context, const WindowSpec* spec, std::unique_ptr<WindowSpec> page_spec,
             WindowOwner* owner);
  static Result<std::unique_ptr<MainWindow>> open(std::unique_ptr<MainWindow> window, const WindowPlacement* placed);
  static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  void limit_size(MINMAXINFO* info) const;
  // What its web view follows; whether the message was one of those.
  bool follow(UINT message);
  void finish() const;
  void destroyed();
  void forget();

  const WindowSpec* spec_ = nullptr;
  std::unique_ptr<WindowSpec> page_spec_;  // a window a page opened: its definition, made from its opener's
  WindowOwner* owner_ = nullptr;           // none for a window on its own (the tests')
  WindowStyles styles_;
  HWND hwnd_ = nullptr;
  HICON icon_ = nullptr;
  std::unique_ptr<WebView> webview_;
};

// Shows it as its definition asks (maximized, full-screen, focused or not).
void show(const MainWindow& window);

}  // namespace shell::win32
