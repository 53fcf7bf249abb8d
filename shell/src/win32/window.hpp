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

struct MainWindow;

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

struct MainWindow {
  const WindowSpec* spec = nullptr;  // the configuration's, which outlives the window, or page_spec
  std::unique_ptr<WindowSpec> page_spec;  // a window a page opened: its definition, made from its opener's
  WindowOwner* owner = nullptr;      // none for a window on its own (the tests')
  WindowStyles styles;
  HWND hwnd = nullptr;
  HICON icon = nullptr;
  std::unique_ptr<WebView> webview;
};

// Creates the window hidden, sized and placed for the monitor it opens on,
// with the context's window icon. The minimum and maximum sizes hold while
// it lives (WM_GETMINMAXINFO); `owner` hears of its opening and its end.
Result<std::unique_ptr<MainWindow>> create_native_window(const AppContext& context, const WindowSpec& spec,
                                                         WindowOwner* owner = nullptr);

// The same for a window a page opened, which keeps its definition
// (page_spec), at `placement`.
Result<std::unique_ptr<MainWindow>> create_page_window(const AppContext& context, std::unique_ptr<WindowSpec> spec,
                                                       WindowOwner* owner, const WindowPlacement& placement);

// Shows it as its definition asks (maximized, full-screen, focused or not).
void show(MainWindow& window);

}  // namespace shell::win32
