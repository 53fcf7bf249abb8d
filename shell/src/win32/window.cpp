#include "win32/window.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "text/utf16.hpp"
#include "win32/display.hpp"
#include "win32/icon.hpp"

namespace shell::win32 {
namespace {

// The class of windows that do not name one of their own.
constexpr wchar_t kDefaultClassName[] = L"ShellWindow";

MainWindow* window_of(HWND hwnd) { return reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

// WM_NCCREATE: the window finds its object, and its frame follows DPI
// changes (per-monitor v1 needs this).
void attach(HWND hwnd, LPARAM lparam) {
  auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
  auto* window = static_cast<MainWindow*>(create->lpCreateParams);
  window->hwnd = hwnd;
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
  using EnableScalingFn = BOOL(WINAPI*)(HWND);
  if (auto enable = reinterpret_cast<EnableScalingFn>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleW(L"user32.dll"), "EnableNonClientDpiScaling")))) {
    enable(hwnd);
  }
}

// WM_GETMINMAXINFO: the definition's minimum and maximum inner sizes, with
// the frame, at the window's DPI; the minimum at most the work area of the
// window's monitor.
void limit_size(const MainWindow& window, MINMAXINFO* info) {
  const unsigned dpi = dpi_for_window(window.hwnd);
  std::optional<PixelSize> work;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromWindow(window.hwnd, MONITOR_DEFAULTTONEAREST), &monitor)) {
    work = PixelSize{monitor.rcWork.right - monitor.rcWork.left, monitor.rcWork.bottom - monitor.rcWork.top};
  }
  const SizeLimits limits =
      size_limits(*window.spec, scale_of(dpi), frame_size(frame_insets(window.styles, dpi)), work);
  if (limits.min) {
    info->ptMinTrackSize.x = std::max<LONG>(info->ptMinTrackSize.x, limits.min->width);
    info->ptMinTrackSize.y = std::max<LONG>(info->ptMinTrackSize.y, limits.min->height);
  }
  if (limits.max) {
    if (limits.max->width != kUnlimited) info->ptMaxTrackSize.x = limits.max->width;
    if (limits.max->height != kUnlimited) info->ptMaxTrackSize.y = limits.max->height;
  }
}

// What the window's web view follows: its size, its position and the focus.
bool follow_window(MainWindow& window, UINT message) {
  switch (message) {
    case WM_SIZE:
      if (window.webview) {
        RECT client{};
        GetClientRect(window.hwnd, &client);
        window.webview->resize(client);
      }
      return true;
    case WM_SETFOCUS:
      if (window.webview) window.webview->focus();
      return true;
    case WM_MOVE:
      if (window.webview) window.webview->notify_moved();
      return true;
    default:
      return false;
  }
}

void destroyed(MainWindow& window) {
  if (window.webview) window.webview->close();
  if (window.owner) window.owner->window_destroyed(window);
}

void forget(HWND hwnd, MainWindow& window) {
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  if (window.icon) DestroyIcon(window.icon);
  window.icon = nullptr;
  window.hwnd = nullptr;
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    attach(hwnd, lparam);
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  MainWindow* window = window_of(hwnd);
  if (window == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  if (follow_window(*window, message)) return 0;

  switch (message) {
    case WM_GETMINMAXINFO:
      limit_size(*window, reinterpret_cast<MINMAXINFO*>(lparam));
      return 0;
    case WM_DPICHANGED: {
      if (window->webview) window->webview->dpi_changed(HIWORD(wparam));
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE:
      if (window->spec->closable) DestroyWindow(hwnd);
      return 0;
    // The session ends (log-off, shut-down, an installer's restart): no
    // objection, and once it is certain the window closes as the user's
    // close would, the engine's controller first, so the engine keeps what
    // the page stored and the last window's end ends the run with 0. The
    // close happens whether or not the window lets the user close it: the
    // process would be ended anyway.
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (wparam) DestroyWindow(hwnd);
      return 0;
    case kRecreateEngine:
      if (window->owner) window->owner->recreate_engine();
      return 0;
    case kPermissionQuestion:
      if (window->webview) window->webview->ask_next_question();
      return 0;
    case kOpenNewWindows:
      if (window->owner) window->owner->open_new_windows();
      return 0;
    case WM_DESTROY:
      destroyed(*window);
      return 0;
    case WM_NCDESTROY:
      forget(hwnd, *window);
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

Result<void> register_class(const std::wstring& name, const WindowSpec& spec, HICON icon) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExW(GetModuleHandleW(nullptr), name.c_str(), &existing)) return {};
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = window_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hIcon = icon;
  wc.hIconSm = icon;
  wc.hbrBackground = spec.background_color
                         ? CreateSolidBrush(RGB(spec.background_color->r, spec.background_color->g,
                                                spec.background_color->b))
                         : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = name.c_str();
  if (!RegisterClassExW(&wc)) return Error{"the window class could not be registered (os error " +
                                           std::to_string(GetLastError()) + ")"};
  return {};
}

// Where and how large the window opens: the core's rules for the monitor and
// the place on it.
WindowPlacement opening_placement(const WindowSpec& spec, WindowStyles styles) {
  const OpeningMonitor monitor = opening_monitor_of(spec);
  return place_window(spec, monitor.dpi, monitor.work, frame_insets(styles, monitor.dpi));
}

// The icon, the close button and capture, as the definition asks.
void finish_window(const MainWindow& window) {
  const WindowSpec& spec = *window.spec;
  HWND hwnd = window.hwnd;
  if (window.icon) {
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(window.icon));
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(window.icon));
  }
  if (!spec.closable) {
    EnableMenuItem(GetSystemMenu(hwnd, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED);
  }
  if (spec.content_protected) {
    // Excluded from capture where the system knows that (Windows 10 2004),
    // else shown black in captures.
    if (!SetWindowDisplayAffinity(hwnd, 0x11 /* WDA_EXCLUDEFROMCAPTURE */)) SetWindowDisplayAffinity(hwnd, WDA_MONITOR);
  }
}

// Hidden until its web view is in place.
Result<std::unique_ptr<MainWindow>> create(std::unique_ptr<MainWindow> window, const AppContext& context,
                                           const WindowPlacement* placed) {
  const WindowSpec& spec = *window->spec;
  window->styles = window_styles(spec);
  const Image& image = context.window_icon;
  window->icon = create_icon(image.rgba, image.width, image.height);

  const std::wstring class_name = spec.window_classname ? widen(*spec.window_classname) : kDefaultClassName;
  if (auto registered = register_class(class_name, spec, window->icon); !registered) return registered.error();

  const WindowPlacement placement = placed ? *placed : opening_placement(spec, window->styles);
  const std::wstring title = widen(spec.title);
  HWND hwnd = CreateWindowExW(window->styles.ex_style, class_name.c_str(), title.c_str(), window->styles.style,
                              placement.origin ? placement.origin->x : CW_USEDEFAULT,
                              placement.origin ? placement.origin->y : CW_USEDEFAULT, placement.outer.cx,
                              placement.outer.cy, nullptr, nullptr, GetModuleHandleW(nullptr), window.get());
  if (hwnd == nullptr) {
    return Error{"the window \"" + spec.label + "\" could not be created (os error " + std::to_string(GetLastError()) +
                 ")"};
  }
  if (window->owner) window->owner->window_opened(*window);
  finish_window(*window);
  return window;
}

}  // namespace

Result<std::unique_ptr<MainWindow>> create_native_window(const AppContext& context, const WindowSpec& spec,
                                                         WindowOwner* owner) {
  auto window = std::make_unique<MainWindow>();
  window->spec = &spec;
  window->owner = owner;
  return create(std::move(window), context, nullptr);
}

Result<std::unique_ptr<MainWindow>> create_page_window(const AppContext& context, std::unique_ptr<WindowSpec> spec,
                                                       WindowOwner* owner, const WindowPlacement& placement) {
  auto window = std::make_unique<MainWindow>();
  window->page_spec = std::move(spec);
  window->spec = window->page_spec.get();
  window->owner = owner;
  return create(std::move(window), context, &placement);
}

void show(MainWindow& window) {
  const WindowSpec& spec = *window.spec;
  HWND hwnd = window.hwnd;
  if (spec.fullscreen) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info);
    SetWindowLongPtrW(hwnd, GWL_STYLE,
                      static_cast<LONG_PTR>((window.styles.style & ~(WS_CAPTION | WS_THICKFRAME)) | WS_POPUP));
    const RECT& r = info.rcMonitor;
    SetWindowPos(hwnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_FRAMECHANGED | SWP_NOACTIVATE);
  }
  if (!spec.visible) return;
  const bool take_focus = spec.focus && spec.focusable;
  ShowWindow(hwnd, spec.maximized ? SW_SHOWMAXIMIZED : (take_focus ? SW_SHOW : SW_SHOWNOACTIVATE));
  if (spec.always_on_bottom) SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (take_focus) {
    SetForegroundWindow(hwnd);
    if (window.webview) window.webview->focus();
  }
  UpdateWindow(hwnd);
}

}  // namespace shell::win32
