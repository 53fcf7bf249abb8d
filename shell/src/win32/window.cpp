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

// Its frame follows DPI changes (per-monitor v1 needs this).
void scale_frame(HWND hwnd) {
  using EnableScalingFn = BOOL(WINAPI*)(HWND);
  if (auto enable = reinterpret_cast<EnableScalingFn>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleW(L"user32.dll"), "EnableNonClientDpiScaling")))) {
    enable(hwnd);
  }
}

Result<void> register_class(const std::wstring& name, const WindowSpec& spec, HICON icon, WNDPROC proc) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExW(GetModuleHandleW(nullptr), name.c_str(), &existing)) return {};
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = proc;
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

}  // namespace

MainWindow::MainWindow(const AppContext& context, const WindowSpec* spec, std::unique_ptr<WindowSpec> page_spec,
                       WindowOwner* owner)
    : spec_(spec), page_spec_(std::move(page_spec)), owner_(owner), styles_(window_styles(*spec)) {
  const Image& image = context.window_icon;
  icon_ = create_icon(image.rgba, image.width, image.height);
}

Result<std::unique_ptr<MainWindow>> MainWindow::create(const AppContext& context, const WindowSpec& spec,
                                                       WindowOwner* owner) {
  return open(std::unique_ptr<MainWindow>(new MainWindow(context, &spec, nullptr, owner)), nullptr);
}

Result<std::unique_ptr<MainWindow>> MainWindow::create_for_page(const AppContext& context,
                                                                std::unique_ptr<WindowSpec> spec, WindowOwner* owner,
                                                                const WindowPlacement& placement) {
  const WindowSpec* kept = spec.get();
  return open(std::unique_ptr<MainWindow>(new MainWindow(context, kept, std::move(spec), owner)), &placement);
}

// Hidden until its web view is in place.
Result<std::unique_ptr<MainWindow>> MainWindow::open(std::unique_ptr<MainWindow> window,
                                                     const WindowPlacement* placed) {
  const WindowSpec& spec = *window->spec_;
  const std::wstring class_name = spec.window_classname ? widen(*spec.window_classname) : kDefaultClassName;
  if (auto registered = register_class(class_name, spec, window->icon_, proc); !registered) {
    return registered.error();
  }
  const WindowStyles& styles = window->styles_;
  const WindowPlacement placement = placed ? *placed : opening_placement(spec, styles);
  const std::wstring title = widen(spec.title);
  HWND hwnd = CreateWindowExW(styles.ex_style, class_name.c_str(), title.c_str(), styles.style,
                              placement.origin ? placement.origin->x : CW_USEDEFAULT,
                              placement.origin ? placement.origin->y : CW_USEDEFAULT, placement.outer.cx,
                              placement.outer.cy, nullptr, nullptr, GetModuleHandleW(nullptr), window.get());
  if (hwnd == nullptr) {
    return Error{"the window \"" + spec.label + "\" could not be created (os error " + std::to_string(GetLastError()) +
                 ")"};
  }
  if (window->owner_) window->owner_->window_opened(*window);
  window->finish();
  return window;
}

// The icon, the close button and capture, as the definition asks.
void MainWindow::finish() const {
  if (icon_) {
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
  }
  if (!spec_->closable) {
    EnableMenuItem(GetSystemMenu(hwnd_, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED);
  }
  if (spec_->content_protected) {
    // Excluded from capture where the system knows that (Windows 10 2004),
    // else shown black in captures.
    if (!SetWindowDisplayAffinity(hwnd_, 0x11 /* WDA_EXCLUDEFROMCAPTURE */)) {
      SetWindowDisplayAffinity(hwnd_, WDA_MONITOR);
    }
  }
}

// WM_GETMINMAXINFO: the definition's minimum and maximum inner sizes, with
// the frame, at the window's DPI; the minimum at most the work area of the
// window's monitor.
void MainWindow::limit_size(MINMAXINFO* info) const {
  const unsigned dpi = dpi_for_window(hwnd_);
  std::optional<PixelSize> work;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor)) {
    work = PixelSize{monitor.rcWork.right - monitor.rcWork.left, monitor.rcWork.bottom - monitor.rcWork.top};
  }
  const SizeLimits limits = size_limits(*spec_, scale_of(dpi), frame_size(frame_insets(styles_, dpi)), work);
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
bool MainWindow::follow(UINT message) {
  switch (message) {
    case WM_SIZE:
      if (webview_) {
        RECT client{};
        GetClientRect(hwnd_, &client);
        webview_->resize(client);
      }
      return true;
    case WM_SETFOCUS:
      if (webview_) webview_->focus();
      return true;
    case WM_MOVE:
      if (webview_) webview_->notify_moved();
      return true;
    default:
      return false;
  }
}

void MainWindow::destroyed() {
  if (webview_) webview_->close();
  if (owner_) owner_->window_destroyed(*this);
}

void MainWindow::forget() {
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  if (icon_) DestroyIcon(icon_);
  icon_ = nullptr;
  hwnd_ = nullptr;
}

LRESULT CALLBACK MainWindow::proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    // The window finds its object.
    auto* window = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    window->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    scale_frame(hwnd);
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  MainWindow* window = window_of(hwnd);
  if (window == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  if (window->follow(message)) return 0;

  switch (message) {
    case WM_GETMINMAXINFO:
      window->limit_size(reinterpret_cast<MINMAXINFO*>(lparam));
      return 0;
    case WM_DPICHANGED: {
      if (window->webview_) window->webview_->dpi_changed(HIWORD(wparam));
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE:
      if (window->spec_->closable) DestroyWindow(hwnd);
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
      if (window->owner_) window->owner_->recreate_engine();
      return 0;
    case kPermissionQuestion:
      if (window->webview_) window->webview_->ask_next_question();
      return 0;
    case kOpenNewWindows:
      if (window->owner_) window->owner_->open_new_windows();
      return 0;
    case WM_DESTROY:
      window->destroyed();
      return 0;
    case WM_NCDESTROY:
      window->forget();
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

void show(const MainWindow& window) {
  const WindowSpec& spec = window.spec();
  HWND hwnd = window.hwnd();
  if (spec.fullscreen) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info);
    SetWindowLongPtrW(hwnd, GWL_STYLE,
                      static_cast<LONG_PTR>((window.styles().style & ~(WS_CAPTION | WS_THICKFRAME)) | WS_POPUP));
    const RECT& r = info.rcMonitor;
    SetWindowPos(hwnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_FRAMECHANGED | SWP_NOACTIVATE);
  }
  if (!spec.visible) return;
  const bool take_focus = spec.focus && spec.focusable;
  ShowWindow(hwnd, spec.maximized ? SW_SHOWMAXIMIZED : (take_focus ? SW_SHOW : SW_SHOWNOACTIVATE));
  if (spec.always_on_bottom) SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (take_focus) {
    SetForegroundWindow(hwnd);
    if (window.webview()) window.webview()->focus();
  }
  UpdateWindow(hwnd);
}

}  // namespace shell::win32
