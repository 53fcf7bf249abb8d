/*
 * Answers the bridge's queries about user folders, monitors, windows and the cursor, turning what
 * Windows reports into the bridge's own types. NativeWindowQueries reads its window handle at each
 * call and turns to the WindowSpec for what the system cannot tell, such as a theme the definition
 * fixes. Shell's methods choose among its windows, leaving out those a page opened, and share the
 * monitor helpers with the window queries.
 */
#include "win32/host_queries.hpp"

#include <shlobj.h>

#include "win32/shell.hpp"
#include "text/utf16.hpp"
#include "win32/display.hpp"

namespace shell::win32 {
namespace {

std::optional<std::filesystem::path> known_folder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  // An empty path counts as a failure, so user_dirs leaves that folder's name out instead of
  // storing a blank one.
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, 0, path)) || path[0] == L'\0') return std::nullopt;
  return std::filesystem::path(path);
}

RECT client_on_screen(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  // The RECT is passed as two points, its corners, and the null target means the screen. An 800 by
  // 600 client area whose corner is at (108, 131) becomes {108, 131, 908, 731}.
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

BOOL CALLBACK collect_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  reinterpret_cast<std::vector<bridge::Monitor>*>(data)->push_back(describe_monitor(monitor));
  // TRUE keeps the enumeration going; FALSE would end it after this monitor.
  return TRUE;
}

}  // namespace

bridge::UserDirs user_dirs() {
  bridge::UserDirs dirs;
  auto put = [&](const char* name, int csidl) {
    if (auto path = known_folder(csidl)) dirs.folders.emplace(name, *path);
  };
  put("Home", CSIDL_PROFILE);
  put("Data", CSIDL_APPDATA);
  put("LocalData", CSIDL_LOCAL_APPDATA);
  // Cache and LocalData are the same folder, as are Config and Data, so clearing one clears the
  // other.
  put("Cache", CSIDL_LOCAL_APPDATA);
  put("Config", CSIDL_APPDATA);
  put("Desktop", CSIDL_DESKTOPDIRECTORY);
  put("Document", CSIDL_PERSONAL);
  put("Audio", CSIDL_MYMUSIC);
  put("Picture", CSIDL_MYPICTURES);
  put("Public", CSIDL_COMMON_DOCUMENTS);
  put("Video", CSIDL_MYVIDEO);
  put("Template", CSIDL_TEMPLATES);
  put("Font", CSIDL_FONTS);
  // Downloads has no CSIDL constant, so its path is built from the profile folder.
  if (auto profile = known_folder(CSIDL_PROFILE)) dirs.folders.emplace("Download", *profile / "Downloads");
  wchar_t temp[MAX_PATH + 1] = {};
  // When the buffer is too small the call returns the size it needs, so a result above MAX_PATH
  // means `temp` holds no usable path.
  if (DWORD n = GetTempPathW(MAX_PATH + 1, temp); n > 0 && n <= MAX_PATH) dirs.folders.emplace("Temp", temp);
  wchar_t exe[MAX_PATH] = {};
  // A path that was cut short returns the full buffer size, so n == MAX_PATH is rejected too.
  if (DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH); n > 0 && n < MAX_PATH) {
    dirs.folders.emplace("Resource", std::filesystem::path(exe).parent_path());
  }
  std::error_code ec;
  // The error_code overload does not throw; on failure the working directory is left empty.
  dirs.cwd = std::filesystem::current_path(ec);
  return dirs;
}

bridge::Monitor describe_monitor(HMONITOR monitor) {
  MONITORINFOEXW info{};
  // The size of the EX structure is what makes the system fill in szDevice as well. If the call
  // fails, the zeroed structure yields no name and empty rectangles.
  info.cbSize = sizeof info;
  GetMonitorInfoW(monitor, &info);
  bridge::Monitor m;
  if (info.szDevice[0] != L'\0') m.name = narrow(info.szDevice);
  m.position = {info.rcMonitor.left, info.rcMonitor.top};
  // Coordinates can be negative: a monitor left of the primary with left -1920 and right 0 has x
  // -1920 and width 1920.
  m.size = {static_cast<std::uint32_t>(info.rcMonitor.right - info.rcMonitor.left),
            static_cast<std::uint32_t>(info.rcMonitor.bottom - info.rcMonitor.top)};
  m.work_position = {info.rcWork.left, info.rcWork.top};
  m.work_size = {static_cast<std::uint32_t>(info.rcWork.right - info.rcWork.left),
                 static_cast<std::uint32_t>(info.rcWork.bottom - info.rcWork.top)};
  m.scale_factor = static_cast<double>(dpi_for_monitor(monitor)) / kBaseDpi;
  return m;
}

std::vector<bridge::Monitor> all_monitors() {
  std::vector<bridge::Monitor> out;
  EnumDisplayMonitors(nullptr, nullptr, collect_monitor, reinterpret_cast<LPARAM>(&out));
  return out;
}

std::string NativeWindowQueries::title() const {
  const int n = GetWindowTextLengthW(hwnd_);
  // One extra character leaves room for the terminator. The reported length may exceed the real
  // one, so the text is then cut to the count actually copied.
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd_, text.data(), n + 1)));
  return narrow(text);
}

bridge::PhysicalSize NativeWindowQueries::inner_size() const {
  RECT r{};
  GetClientRect(hwnd_, &r);
  return {static_cast<std::uint32_t>(r.right - r.left), static_cast<std::uint32_t>(r.bottom - r.top)};
}

bridge::PhysicalSize NativeWindowQueries::outer_size() const {
  RECT r{};
  GetWindowRect(hwnd_, &r);
  return {static_cast<std::uint32_t>(r.right - r.left), static_cast<std::uint32_t>(r.bottom - r.top)};
}

bridge::PhysicalPosition NativeWindowQueries::inner_position() const {
  const RECT r = client_on_screen(hwnd_);
  return {r.left, r.top};
}

bridge::PhysicalPosition NativeWindowQueries::outer_position() const {
  RECT r{};
  GetWindowRect(hwnd_, &r);
  return {r.left, r.top};
}

double NativeWindowQueries::scale_factor() const { return static_cast<double>(dpi_for_window(hwnd_)) / kBaseDpi; }

bridge::WindowStates NativeWindowQueries::states() const {
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE));
  const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE));
  bridge::WindowStates s;
  s.minimized = IsIconic(hwnd_) != FALSE;
  s.maximized = IsZoomed(hwnd_) != FALSE;
  s.focused = GetForegroundWindow() == hwnd_;
  // WS_CAPTION is two bits, one of them WS_BORDER, so both are compared; a nonzero test would call
  // a merely bordered window decorated.
  s.decorated = (style & WS_CAPTION) == WS_CAPTION;
  s.resizable = (style & WS_THICKFRAME) != 0;
  s.maximizable = (style & WS_MAXIMIZEBOX) != 0;
  s.minimizable = (style & WS_MINIMIZEBOX) != 0;
  // This comes from the spec, not the window's style; without a spec the window counts as
  // closable.
  s.closable = spec_ == nullptr || spec_->closable;
  s.visible = IsWindowVisible(hwnd_) != FALSE;
  s.enabled = IsWindowEnabled(hwnd_) != FALSE;
  s.always_on_top = (ex_style & WS_EX_TOPMOST) != 0;
  MONITORINFO info{};
  info.cbSize = sizeof info;
  RECT r{};
  GetWindowRect(hwnd_, &r);
  if (GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &info)) {
    // Fullscreen means a popup that covers the monitor exactly: on a 1920 by 1080 monitor, one
    // filling a 1920 by 1040 work area does not count.
    s.fullscreen = (style & WS_POPUP) && EqualRect(&r, &info.rcMonitor);
  }
  return s;
}

Theme NativeWindowQueries::theme() const {
  if (spec_ != nullptr && spec_->theme) return *spec_->theme;
  // Starting at 1 makes a missing or unreadable registry value mean the light theme.
  DWORD light = 1, size = sizeof light;
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                   L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size) == ERROR_SUCCESS &&
      light == 0) {
    return Theme::dark;
  }
  return Theme::light;
}

std::optional<bridge::Monitor> NativeWindowQueries::current_monitor() const {
  // A window lying off every monitor gives no monitor here, whereas states() falls back to the
  // nearest.
  HMONITOR monitor = MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONULL);
  if (monitor == nullptr) return std::nullopt;
  return describe_monitor(monitor);
}

std::vector<std::string> Shell::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& w : windows_) {
    if (w->open() && !w->opened_by_page()) labels.push_back(w->native().spec().label);
  }
  return labels;
}

const bridge::WindowQueries* Shell::window(std::string_view label) const {
  const ShellWindow* w = entry(label);
  return w != nullptr && !w->opened_by_page() ? &w->queries() : nullptr;
}

std::vector<bridge::Monitor> Shell::monitors() const { return all_monitors(); }

std::optional<bridge::Monitor> Shell::primary_monitor() const {
  // The primary monitor's top left corner is the origin of the virtual screen, so (0, 0) lies on
  // it.
  return describe_monitor(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

std::optional<bridge::PhysicalPosition> Shell::cursor_position() const {
  POINT p{};
  if (!GetCursorPos(&p)) return std::nullopt;
  return bridge::PhysicalPosition{p.x, p.y};
}

}  // namespace shell::win32
