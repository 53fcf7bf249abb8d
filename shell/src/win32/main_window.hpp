// A native top-level window made from a WindowSpec, holding one web view.
#pragma once

#include <windows.h>

#include <memory>

#include "shell/context.hpp"
#include "shell/result.hpp"
#include "win32/webview.hpp"
#include "win32/window.hpp"

namespace shell::win32 {

struct MainWindow {
  const WindowSpec* spec = nullptr;  // owned by the configuration, outlives the window
  WindowStyles styles;
  HWND hwnd = nullptr;
  HICON icon = nullptr;
  std::unique_ptr<WebView> webview;
};

// Creates the window hidden, sized and placed for the monitor it opens on,
// with the context's window icon. The minimum and maximum sizes hold while
// it lives (WM_GETMINMAXINFO); destroying the last window ends the loop.
Result<std::unique_ptr<MainWindow>> create_native_window(const AppContext& context, const WindowSpec& spec);

// Shows it as its definition asks (maximized, full-screen, focused or not).
void show(MainWindow& window);

}  // namespace shell::win32
