// The Win32 backend: native windows with an embedded WebView2, the event
// loop, and the missing-runtime path.
#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "backend.hpp"
#include "shell/app.hpp"
#include "shell/bridge.hpp"
#include "shell/origin_rules.hpp"
#include "shell/pages.hpp"
#include "shell/recovery.hpp"
#include "win32/host_queries.hpp"
#include "win32/instance.hpp"
#include "win32/transport.hpp"
#include "win32/dialog.hpp"
#include "win32/main_window.hpp"
#include "win32/runtime.hpp"
#include "win32/text.hpp"
#include "win32/webview.hpp"
#include "win32/window.hpp"

namespace shell {
namespace win32 {
namespace {

// The class of windows that do not name one of their own.
constexpr wchar_t kDefaultClassName[] = L"ShellWindow";
// Posted to a window when its engine has to be made again; handled from the
// loop, outside the engine's own callback.
constexpr UINT kRecreateEngine = WM_APP + 1;

// Native windows alive: create_native_window raises it after success, WM_DESTROY lowers it. With
// two windows, closing the first leaves 1 and the run goes on; closing the second reaches 0 and
// posts the quit message.
int g_open_windows = 0;
// The running shell's answer to kRecreateEngine.
void (*g_recreate_engine)() = nullptr;

// Null before WM_NCCREATE has stored the pointer and again after WM_NCDESTROY has cleared it, so
// callers have to check.
MainWindow* window_of(HWND hwnd) { return reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

// Serves every class that register_class registers. The MainWindow comes in through
// CreateWindowExW's last argument and is only borrowed here; its owner must keep it at the same
// address until WM_NCDESTROY.
LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* window = static_cast<MainWindow*>(create->lpCreateParams);
    // Set here because CreateWindowExW sends further messages before it returns, and their
    // handlers may already need the handle.
    window->hwnd = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    // Per-monitor v1 needs this for the frame to follow DPI changes.
    using EnableScalingFn = BOOL(WINAPI*)(HWND);
    // Looked up at run time so that the program still starts on a system whose user32 lacks the
    // function; there the step is skipped.
    if (auto enable = reinterpret_cast<EnableScalingFn>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "EnableNonClientDpiScaling")))) {
      enable(hwnd);
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  MainWindow* window = window_of(hwnd);
  // The system sends WM_GETMINMAXINFO before WM_NCCREATE, so this branch is taken during ordinary
  // creation too.
  if (window == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);

  switch (message) {
    case WM_GETMINMAXINFO: {
      const unsigned dpi = dpi_for_window(hwnd);
      // Worked out anew for each query from the window's current DPI, so the limits follow a move
      // to a monitor with another scale.
      const SizeLimits limits = size_limits(*window->spec, scale_of(dpi), frame_size(frame_insets(window->styles, dpi)));
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      if (limits.min) {
        // Only ever raises the system's minimum: with 136 from the system, a limit of 400 gives
        // 400, while a limit of 100 leaves 136.
        info->ptMinTrackSize.x = std::max<LONG>(info->ptMinTrackSize.x, limits.min->width);
        info->ptMinTrackSize.y = std::max<LONG>(info->ptMinTrackSize.y, limits.min->height);
      }
      if (limits.max) {
        // Each axis is limited on its own; kUnlimited keeps the system's value for that axis.
        if (limits.max->width != kUnlimited) info->ptMaxTrackSize.x = limits.max->width;
        if (limits.max->height != kUnlimited) info->ptMaxTrackSize.y = limits.max->height;
      }
      return 0;
    }
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      // The system's suggested rectangle is taken as it is, converted from edges to a size: left
      // 100 and right 900 give a width of 800. The size change comes back as WM_SIZE, which passes
      // the new client area to the web view.
      SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SIZE:
      // There is no web view while the window is being created, nor while recreate_engine is
      // between dropping the old one and attaching the new one.
      if (window->webview) {
        RECT client{};
        GetClientRect(hwnd, &client);
        window->webview->resize(client);
      }
      return 0;
    case WM_SETFOCUS:
      if (window->webview) window->webview->focus();
      return 0;
    case WM_MOVE:
      if (window->webview) window->webview->notify_moved();
      return 0;
    case WM_CLOSE:
      // Returning without DefWindowProcW matters, as the default handling of WM_CLOSE destroys the
      // window.
      if (!window->spec->closable) return 0;
      DestroyWindow(hwnd);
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
      // A zero wparam means the session end was called off, and the window stays open.
      if (wparam) DestroyWindow(hwnd);
      return 0;
    case kRecreateEngine:
      if (g_recreate_engine) g_recreate_engine();
      return 0;
    case WM_DESTROY:
      // WM_DESTROY reaches the parent before its child windows are destroyed, so the web view
      // closes while its host window still exists.
      if (window->webview) window->webview->close();
      if (--g_open_windows == 0) PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      // The last message a window gets. A null hwnd marks the MainWindow as closed: the object
      // stays in Shell's list, and the lookups there skip it by this field.
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      if (window->icon) DestroyIcon(window->icon);
      window->icon = nullptr;
      window->hwnd = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Makes sure the class `name` exists. Registering a name twice would fail, so an existing class
// counts as success and keeps the background and icon it was first given.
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

}  // namespace

// Hidden until its web view is in place.
Result<std::unique_ptr<MainWindow>> create_native_window(const AppContext& context, const WindowSpec& spec) {
  // On the heap because the native window keeps the raw address; moving the unique_ptr later does
  // not change it. The spec is borrowed too and has to outlive the window.
  auto window = std::make_unique<MainWindow>();
  window->spec = &spec;
  window->styles = window_styles(spec);
  const Image& image = context.window_icon;
  window->icon = create_icon(image.rgba, image.width, image.height);

  const std::wstring class_name = spec.window_classname ? widen(*spec.window_classname) : kDefaultClassName;
  if (auto registered = register_class(class_name, spec, window->icon); !registered) return registered.error();

  // The monitor the window opens on: the one under its position if it has
  // one, else the primary monitor.
  POINT anchor{0, 0};
  HMONITOR monitor = MonitorFromPoint(anchor, MONITOR_DEFAULTTOPRIMARY);
  unsigned dpi = dpi_for_monitor(monitor);
  if (spec.x && spec.y) {
    // The target monitor is not known yet, so the primary monitor's DPI converts the position
    // first. The monitor found there then supplies the DPI and work area for the placement. A
    // point on no monitor falls back to the primary one.
    anchor = POINT{to_physical(*spec.x, dpi), to_physical(*spec.y, dpi)};
    monitor = MonitorFromPoint(anchor, MONITOR_DEFAULTTOPRIMARY);
    dpi = dpi_for_monitor(monitor);
  }
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(monitor, &info);
  const Placement placement = place_window(spec, dpi, info.rcWork, frame_insets(window->styles, dpi));

  const std::wstring title = widen(spec.title);
  // window.get() is what WM_NCCREATE receives as lpCreateParams. Without a placement origin the
  // system picks the position.
  HWND hwnd = CreateWindowExW(window->styles.ex_style, class_name.c_str(), title.c_str(), window->styles.style,
                              placement.origin ? placement.origin->x : CW_USEDEFAULT,
                              placement.origin ? placement.origin->y : CW_USEDEFAULT, placement.outer.cx,
                              placement.outer.cy, nullptr, nullptr, GetModuleHandleW(nullptr), window.get());
  if (hwnd == nullptr) {
    return Error{"the window \"" + spec.label + "\" could not be created (os error " + std::to_string(GetLastError()) +
                 ")"};
  }
  // Counted only once creation has succeeded, to pair with the decrement in WM_DESTROY.
  ++g_open_windows;
  if (window->icon) {
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(window->icon));
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(window->icon));
  }
  if (!spec.closable) {
    // GetSystemMenu with FALSE returns the window's own menu copy, so other windows keep their
    // close command. This greys the command out; the WM_CLOSE handler refuses close requests that
    // arrive by other ways.
    EnableMenuItem(GetSystemMenu(hwnd, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED);
  }
  if (spec.content_protected) {
    // Excluded from capture where the system knows that (Windows 10 2004),
    // else shown black in captures.
    if (!SetWindowDisplayAffinity(hwnd, 0x11 /* WDA_EXCLUDEFROMCAPTURE */)) SetWindowDisplayAffinity(hwnd, WDA_MONITOR);
  }
  return window;
}

// Expects the web view to be attached already, so that the focus can be passed into the page.
void show(MainWindow& window) {
  const WindowSpec& spec = *window.spec;
  HWND hwnd = window.hwnd;
  if (spec.fullscreen) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info);
    // Drops caption and sizing border. The system caches frame data, so the SWP_FRAMECHANGED below
    // is needed for the new style to take effect. rcMonitor, unlike the work area, includes the
    // space under the taskbar.
    SetWindowLongPtrW(hwnd, GWL_STYLE,
                      static_cast<LONG_PTR>((window.styles.style & ~(WS_CAPTION | WS_THICKFRAME)) | WS_POPUP));
    const RECT& r = info.rcMonitor;
    SetWindowPos(hwnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_FRAMECHANGED | SWP_NOACTIVATE);
  }
  // Comes after the fullscreen step, so a window that starts hidden already has its fullscreen
  // size and style when it is shown later.
  if (!spec.visible) return;
  const bool take_focus = spec.focus && spec.focusable;
  ShowWindow(hwnd, spec.maximized ? SW_SHOWMAXIMIZED : (take_focus ? SW_SHOW : SW_SHOWNOACTIVATE));
  // Changes the stacking order only; the flags make the system ignore the zero position and size.
  if (spec.always_on_bottom) SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (take_focus) {
    SetForegroundWindow(hwnd);
    if (window.webview) window.webview->focus();
  }
  UpdateWindow(hwnd);
}

}  // namespace win32

namespace win32 {
namespace {

// The running shell: its windows, the bridge, and the answers to the
// handlers' questions about windows and the screen.
class Shell final : public bridge::Host, public BridgeEndpoint {
 public:
  // `data_folder` names the engine's folder under the local application data.
  Shell(App& app, RuntimeOverrides overrides, std::wstring data_folder)
      : app_(app),
        bridge_(app.context(), user_dirs()),
        overrides_(std::move(overrides)),
        data_folder_(std::move(data_folder)) {}

  // The engine's environment, made on first use.
  Result<ICoreWebView2Environment*> environment(const WindowSpec& spec) {
    // One environment serves all windows, so the browser arguments of the spec that first gets
    // here apply to every one of them. After recreate_engine has reset it, the next call makes a
    // new one.
    if (!environment_) {
      auto made = create_environment(overrides_, data_folder_,
                                     widen(spec.additional_browser_args.value_or(std::string())));
      if (auto* error = std::get_if<EnvironmentError>(&made)) {
        // Kept apart from the error text so that run can tell a missing runtime from other
        // failures and show its dialog.
        runtime_missing_ = error->runtime_missing;
        return Error{error->description};
      }
      environment_ = std::get<ComPtr<ICoreWebView2Environment>>(std::move(made));
    }
    return environment_.get();
  }
  [[nodiscard]] bool runtime_missing() const { return runtime_missing_; }

  // Both lists grow together and nothing is removed from them, so index i means the same window in
  // each; window() relies on that. The queries entry is made first because it reads the window
  // before the move empties the pointer.
  void add(std::unique_ptr<MainWindow> window) {
    queries_.push_back(std::make_unique<NativeWindowQueries>(window->hwnd, window->spec));
    windows_.push_back(std::move(window));
  }

  // Why the run has to end, once the engine cannot go on.
  [[nodiscard]] const std::optional<std::string>& failure() const { return failure_; }

  // Reports go to policy_, which picks the step from the kind of failure and its time. If the
  // labelled window has closed meanwhile, find returns null and reloading or showing the failure
  // page is skipped.
  void engine_failed(std::string_view label, EngineFailure failure) override {
    // The steady clock only moves forward, so a change of the system time cannot distort the
    // intervals between failures.
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    MainWindow* window = find(label);
    switch (policy_.on_failure(failure, now)) {
      case Recovery::none:
        break;
      case Recovery::reload:
        if (window && window->webview) window->webview->reload();
        break;
      case Recovery::show_failure_page:
        if (window && window->webview) window->webview->show_shell_page(kProcessFailedPage);
        break;
      case Recovery::recreate_engine:
        // recreate_engine destroys the web views, including the one of the window reported here,
        // so the work is queued rather than done inside this call.
        if (window) PostMessageW(window->hwnd, kRecreateEngine, 0, 0);
        break;
      case Recovery::give_up:
        end_run("the web engine's browser process failed again after it was restarted");
        break;
    }
  }

  // Every web view anew, in a new environment: the browser process behind
  // the old ones has gone.
  void recreate_engine() {
    // All web views are closed and released before the environment they came from is dropped, and
    // only then does the second loop build new ones. Messages arriving in between find a null
    // webview and skip it.
    for (auto& w : windows_) {
      if (w->webview) w->webview->close();
      w->webview.reset();
    }
    environment_.reset();
    for (auto& w : windows_) {
      // Closed windows remain in the list with a null handle and get no new web view.
      if (!w->hwnd) continue;
      auto environment = this->environment(*w->spec);
      // The first failure ends the run; windows later in the list are left without a web view,
      // since the loop is about to stop.
      if (!environment) return end_run("the web engine could not be restarted: " + environment.error().message);
      auto webview = attach_webview(app_, *w->spec, w->hwnd, *environment, this);
      if (!webview) return end_run("the web engine could not be restarted: " + webview.error().message);
      w->webview = std::move(*webview);
    }
  }

  // BridgeEndpoint
  std::string request(const bridge::Sender& sender, std::string_view text) override {
    // Handling one request can produce events for several documents. They are posted here, before
    // the reply is returned to the caller; an event for a window that has closed or has no web
    // view is dropped.
    bridge::Outcome outcome = bridge_.handle(sender, text, *this);
    for (const bridge::Delivery& d : outcome.deliveries) {
      if (MainWindow* w = find(d.webview_label); w && w->webview) w->webview->post(event_message(d.document, d.message));
    }
    return std::move(outcome.reply);
  }
  void document_replaced(std::string_view label) override { bridge_.document_replaced(label); }

  // bridge::Host
  [[nodiscard]] std::vector<std::string> window_labels() const override {
    std::vector<std::string> labels;
    for (const auto& w : windows_) {
      if (w->hwnd) labels.push_back(w->spec->label);
    }
    return labels;
  }
  // The result stays owned by queries_, whose entries are never removed, so the pointer outlives
  // the native window. Null for an unknown label or a closed window.
  [[nodiscard]] const bridge::WindowQueries* window(std::string_view label) const override {
    for (std::size_t i = 0; i < windows_.size(); ++i) {
      if (windows_[i]->hwnd && windows_[i]->spec->label == label) return queries_[i].get();
    }
    return nullptr;
  }
  [[nodiscard]] std::vector<bridge::Monitor> monitors() const override { return all_monitors(); }
  [[nodiscard]] std::optional<bridge::Monitor> primary_monitor() const override {
    // The primary monitor's top left corner is the origin of the virtual screen, so the point 0,0
    // lies on it.
    return describe_monitor(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
  }
  [[nodiscard]] std::optional<bridge::PhysicalPosition> cursor_position() const override {
    POINT p{};
    if (!GetCursorPos(&p)) return std::nullopt;
    return bridge::PhysicalPosition{p.x, p.y};
  }

 private:
  // Finds open windows only: a closed one keeps its label in its spec but has a null hwnd.
  MainWindow* find(std::string_view label) const {
    for (const auto& w : windows_) {
      if (w->hwnd && w->spec->label == label) return w.get();
    }
    return nullptr;
  }

  // The first reason wins, and later calls change nothing. The quit message makes the loop in run
  // end, and run then returns failure_ as an error instead of the exit code.
  void end_run(std::string why) {
    if (failure_) return;
    failure_ = std::move(why);
    PostQuitMessage(1);
  }

  App& app_;
  bridge::Bridge bridge_;
  // Kept for the whole run, like data_folder_, because a restarted engine needs the same settings
  // again.
  RuntimeOverrides overrides_;
  std::wstring data_folder_;
  ComPtr<ICoreWebView2Environment> environment_;
  bool runtime_missing_ = false;
  FailurePolicy policy_;
  std::optional<std::string> failure_;
  // Holds closed windows as well, with a null hwnd, which keeps the indexes in step with queries_.
  std::vector<std::unique_ptr<MainWindow>> windows_;
  std::vector<std::unique_ptr<NativeWindowQueries>> queries_;
};

}  // namespace
}  // namespace win32

// Start-up and event loop on one thread. Returns the exit code of a normal end, or an error when
// start-up fails or the engine cannot go on.
Result<int> backend::run(App& app) {
  using namespace win32;
  // Has to come before the first window is created, as the process's DPI awareness is fixed from
  // then on.
  enable_per_monitor_dpi_awareness();
  // WebView2 needs a single-threaded apartment with a message loop, which this thread provides
  // below.
  if (HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); FAILED(hr)) {
    return Error{"COM could not be initialised on the main thread (HRESULT " + std::to_string(hr) + ")"};
  }

  const AppConfig& config = app.config();
  Result<std::string> data_folder = data_folder_name(config.identifier);
  if (!data_folder) return report_setup_failure(data_folder.error().message);
  // A second launch shows the running client and ends; the engine's data
  // folder stays with the first.
  if (!claim_instance(config.identifier)) {
    activate_running_instance(config.identifier);
    return 0;
  }
  // Lives until the process ends: the loop's end exits from inside.
  auto* shell = new Shell(app, read_runtime_settings(), widen(*data_folder));
  // g_recreate_engine is a plain function pointer, so the lambda may not capture anything; a
  // static variable can be used without capture.
  static Shell* running = shell;
  g_recreate_engine = [] { running->recreate_engine(); };

  for (const WindowSpec& spec : config.app.windows) {
    if (!spec.create) continue;
    // The environment comes before the native window, so a missing runtime is reported before this
    // window is made.
    auto environment = shell->environment(spec);
    if (!environment) {
      if (shell->runtime_missing()) show_missing_runtime_dialog(nullptr);
      return report_setup_failure(environment.error().message);
    }
    auto window = create_native_window(app.context(), spec);
    if (!window) return report_setup_failure(window.error().message);
    mark_instance_window((*window)->hwnd, config.identifier);
    auto webview = attach_webview(app, spec, (*window)->hwnd, *environment, shell);
    if (!webview) return report_setup_failure(webview.error().message);
    (*window)->webview = std::move(*webview);
    // Follows the web view's assignment, because show hands it the focus, and precedes add, which
    // takes the window away from this local variable.
    show(**window);
    shell->add(std::move(*window));
  }

  app.context().assets->setup();
  // The hook runs when the start-up windows exist and before the loop below starts; its failure
  // ends the start.
  if (auto hook = app.call_setup_hook(); !hook) return report_setup_failure(hook.error().message);

  MSG msg{};
  // GetMessageW returns 0 for the quit message and -1 for an error, so a plain truth test would
  // keep looping on errors.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // Checked before the exit code, so a run stopped by end_run reports its reason. Otherwise wParam
  // carries the value given to PostQuitMessage, 0 after the last window has closed.
  if (shell->failure()) return Error{*shell->failure()};
  return static_cast<int>(msg.wParam);
}

}  // namespace shell
