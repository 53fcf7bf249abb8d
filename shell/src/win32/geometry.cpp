/*
 * Converts between the core's window rules and Win32 terms: place_window wraps the monitor's data
 * for place_on_monitor and turns the answer into SIZE and POINT, while window_styles maps a
 * WindowSpec to style bits.
 */
#include "win32/geometry.hpp"

namespace shell::win32 {

// At 144 dpi this is 144 / 96 = 1.5, so to_physical makes 100 logical pixels 150.
double scale_of(unsigned dpi) { return static_cast<double>(dpi) / static_cast<double>(kBaseDpi); }

int to_physical(double logical, unsigned dpi) { return to_device_pixels(logical, scale_of(dpi)); }

PixelSize frame_size(FrameInsets frame) { return PixelSize{frame.left + frame.right, frame.top + frame.bottom}; }

// Right and bottom are exclusive, so {10, 20, 110, 70} becomes a 100 by 50 rectangle at (10, 20).
PixelRect pixel_rect(RECT r) { return PixelRect{r.left, r.top, r.right - r.left, r.bottom - r.top}; }

WindowPlacement windows_terms(const Placement& placed) {
  WindowPlacement p;
  p.client = SIZE{placed.inner.width, placed.inner.height};
  p.outer = SIZE{placed.outer.width, placed.outer.height};
  if (placed.origin) p.origin = POINT{placed.origin->x, placed.origin->y};
  return p;
}

WindowPlacement place_window(const WindowSpec& spec, unsigned dpi, RECT work, FrameInsets frame) {
  // Only the work area is passed in, so it stands for the monitor's full bounds as well.
  const MonitorArea monitor{.bounds = pixel_rect(work), .work = pixel_rect(work), .scale = scale_of(dpi)};
  const Placement placed = place_on_monitor(spec, monitor, frame_size(frame));
  return windows_terms(placed);
}

WindowStyles window_styles(const WindowSpec& spec) {
  const WindowAbilities can = window_abilities(spec);
  WindowStyles s;
  if (spec.decorations) {
    s.style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    if (can.resizable) s.style |= WS_THICKFRAME;
    if (can.maximizable) s.style |= WS_MAXIMIZEBOX;
    if (can.minimizable) s.style |= WS_MINIMIZEBOX;
  } else {
    // Without a caption there are no minimize or maximize buttons, so only resizability adds a bit
    // here.
    s.style = WS_POPUP;
    if (can.resizable) s.style |= WS_THICKFRAME;
  }
  s.style |= WS_CLIPCHILDREN;
  if (spec.always_on_top) s.ex_style |= WS_EX_TOPMOST;
  if (spec.skip_taskbar) s.ex_style |= WS_EX_TOOLWINDOW;
  else s.ex_style |= WS_EX_APPWINDOW;
  if (!spec.focusable) s.ex_style |= WS_EX_NOACTIVATE;
  return s;
}

}  // namespace shell::win32
