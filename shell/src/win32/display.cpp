/*
 * Gathers monitors, DPI, frame sizes and fonts from Windows and feeds them to the core's placement
 * rules. The two placement functions take a fresh snapshot of the monitors on each call, so a
 * monitor plugged in or rescaled since is seen. Newer system calls are looked up by name, each
 * with an older fallback. DPI awareness has to be set before the first window is created, since
 * the sizes and DPI values Windows reports depend on it.
 */
#include "win32/display.hpp"

#include <cmath>
#include <vector>

namespace shell::win32 {
namespace {

// Null when the module or the export is absent, which callers take as the cue for their fallback.
// A module loaded here is never freed, so the returned pointer stays valid for the process.
template <typename Fn>
Fn system_function(const wchar_t* module, const char* name) {
  HMODULE handle = GetModuleHandleW(module);
  if (handle == nullptr) handle = LoadLibraryW(module);
  if (handle == nullptr) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(handle, name)));
}

// Every monitor the system has, as the core's rules take them.
struct SystemMonitors {
  // found and areas run in parallel: an index the core picks from areas also selects the handle
  // and DPI in found. primary indexes both.
  std::vector<OpeningMonitor> found;
  std::vector<MonitorArea> areas;
  std::size_t primary = 0;
};

SystemMonitors system_monitors() {
  std::vector<HMONITOR> handles;
  // Enumeration is synchronous, so the callback can fill the local vector through the LPARAM;
  // returning TRUE keeps it going. The monitors are queried afterwards, in the loop below.
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
        reinterpret_cast<std::vector<HMONITOR>*>(data)->push_back(monitor);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&handles));
  SystemMonitors all;
  for (HMONITOR handle : handles) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    // A monitor that went away since the enumeration is left out of both vectors, which keeps
    // their indexes aligned.
    if (!GetMonitorInfoW(handle, &info)) continue;
    const unsigned dpi = dpi_for_monitor(handle);
    // Taken before the push, the size is the index this monitor is about to get. Counting handles
    // instead would be off after a skipped one. Without a flagged monitor, primary stays 0.
    if ((info.dwFlags & MONITORINFOF_PRIMARY) != 0) all.primary = all.found.size();
    all.found.push_back(OpeningMonitor{handle, dpi, info.rcWork});
    all.areas.push_back(MonitorArea{.bounds = pixel_rect(info.rcMonitor), .work = pixel_rect(info.rcWork),
                                    .scale = scale_of(dpi)});
  }
  // The core's rules require a non-empty list, so one entry is added whatever the system reports.
  if (all.found.empty()) {
    // No monitor to ask about: the primary one as the system answers for it.
    HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    const unsigned dpi = dpi_for_monitor(monitor);
    all.found.push_back(OpeningMonitor{monitor, dpi, info.rcWork});
    all.areas.push_back(MonitorArea{.bounds = pixel_rect(info.rcMonitor), .work = pixel_rect(info.rcWork),
                                    .scale = scale_of(dpi)});
  }
  return all;
}

}  // namespace

OpeningMonitor opening_monitor_of(const WindowSpec& spec) {
  const SystemMonitors all = system_monitors();
  return all.found[opening_monitor(spec, all.areas, all.primary)];
}

WindowPlacement page_window_placement(const RequestedGeometry& requested, HWND opener, WindowStyles styles) {
  RECT outer{};
  GetWindowRect(opener, &outer);
  const PixelRect over = pixel_rect(outer);
  const SystemMonitors all = system_monitors();
  // The opener's centre decides, not its corner: with left 1800 and width 800 the centre is at
  // 2200, on the second of two 1920-wide monitors side by side.
  const std::size_t at =
      monitor_holding(PixelPoint{over.x + over.width / 2, over.y + over.height / 2}, all.areas, all.primary);
  // The frame is measured at the chosen monitor's DPI, as its thickness varies with scale.
  const Placement placed =
      new_window_placement(requested, over, all.areas[at], frame_size(frame_insets(styles, all.found[at].dpi)));
  return windows_terms(placed);
}

// Tries the most capable mode first and stops at the first the system accepts. Each step covers
// Windows versions that lack the one before; the last gives only system-wide awareness.
void enable_per_monitor_dpi_awareness() {
  using SetContextFn = BOOL(WINAPI*)(HANDLE);
  if (auto set_context = system_function<SetContextFn>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
    // Per-monitor v2 (Windows 10 1703), else per-monitor v1.
    if (set_context(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4)))) return;
    if (set_context(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-3)))) return;
  }
  using SetAwarenessFn = HRESULT(WINAPI*)(int);
  if (auto set_awareness = system_function<SetAwarenessFn>(L"shcore.dll", "SetProcessDpiAwareness")) {
    if (SUCCEEDED(set_awareness(2))) return;  // PROCESS_PER_MONITOR_DPI_AWARE
  }
  using SetAwareFn = BOOL(WINAPI*)();
  if (auto set_aware = system_function<SetAwareFn>(L"user32.dll", "SetProcessDPIAware")) set_aware();
}

unsigned dpi_for_window(HWND hwnd) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto get_dpi = system_function<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
  if (get_dpi != nullptr) {
    if (UINT dpi = get_dpi(hwnd)) return dpi;
  }
  // Reached when the function is missing or returns 0, as it does for an invalid window. The
  // nearest monitor is used, so a window lying outside every monitor still gets a DPI.
  return dpi_for_monitor(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST));
}

unsigned dpi_for_monitor(HMONITOR monitor) {
  using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static const auto get_dpi = system_function<GetDpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor");
  if (get_dpi != nullptr) {
    UINT x = 0, y = 0;
    if (SUCCEEDED(get_dpi(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y)) && x != 0) return x;
  }
  // The screen's DPI is one value for all monitors, used where the per-monitor query is
  // unavailable or fails.
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<unsigned>(dpi) : kBaseDpi;
}

// Grows an empty client rectangle by the frame, so its edges are the insets themselves. Left and
// top move to negative coordinates and are negated: (-8, -31, 8, 8) gives 8, 31, 8 and 8. FALSE
// means the window has no menu bar.
FrameInsets frame_insets(WindowStyles styles, unsigned dpi) {
  RECT r{0, 0, 0, 0};
  using AdjustForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjust_for_dpi = system_function<AdjustForDpiFn>(L"user32.dll", "AdjustWindowRectExForDpi");
  if (adjust_for_dpi == nullptr || !adjust_for_dpi(&r, styles.style, FALSE, styles.ex_style, dpi)) {
    AdjustWindowRectEx(&r, styles.style, FALSE, styles.ex_style);
  }
  return FrameInsets{-r.left, -r.top, r.right, r.bottom};
}


HFONT message_font_at(unsigned dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return nullptr;
  LOGFONTW font = metrics.lfMessageFont;
  // A negative lfHeight asks for a character height and a positive one for a cell height; scaling
  // keeps the sign. At scale 1.5, -12 becomes -18.
  font.lfHeight = static_cast<LONG>(std::lround(font.lfHeight * scale_of(dpi)));
  return CreateFontIndirectW(&font);
}

}  // namespace shell::win32
