// The main window's geometry and styles from its WindowSpec, in physical
// pixels: the core's placement and styles in Windows' terms (checked
// without a monitor), and what they need of the system (the monitors, the
// DPI, the frame, the message font) and an icon made from RGBA pixels.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "shell/config.hpp"
#include "web_app/window_rules.hpp"

namespace shell::win32 {

inline constexpr unsigned kBaseDpi = 96;

// Logical (device-independent) pixels at `dpi`, rounded to the nearest pixel.
int to_physical(double logical, unsigned dpi);

// What the frame adds around the client area, in physical pixels.
struct FrameInsets {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct WindowPlacement {
  std::optional<POINT> origin;  // absent: the system picks the position
  SIZE outer{};                 // the window's size including its frame
  SIZE client{};
};

// Size and position of the window when it opens on a monitor with `dpi`
// and work area `work` (both physical): the core's placement
// (place_on_monitor) in Windows' terms.
WindowPlacement place_window(const WindowSpec& spec, unsigned dpi, RECT work, FrameInsets frame);

struct WindowStyles {
  DWORD style = 0;
  DWORD ex_style = 0;
};
WindowStyles window_styles(const WindowSpec& spec);

// The monitor a window opens on, by the core's rule (opening_monitor) over
// every monitor the system has: its handle, DPI and work area.
struct OpeningMonitor {
  HMONITOR monitor = nullptr;
  unsigned dpi = kBaseDpi;
  RECT work{};
};
OpeningMonitor opening_monitor_of(const WindowSpec& spec);

// Where a window a page asked for opens, by the core's rule
// (new_window_placement) over its opener (`opener`), on the monitor that
// holds the opener's centre.
WindowPlacement page_window_placement(const RequestedGeometry& requested, HWND opener, WindowStyles styles);

// Device pixels per logical pixel at `dpi`, and the frame as a size.
double scale_of(unsigned dpi);
PixelSize frame_size(FrameInsets frame);



// RGBA rows (top to bottom) as BGRA with straight alpha, the layout of the
// 32-bit top-down DIB section an icon's colour bitmap is made from.
std::vector<std::uint8_t> rgba_to_bgra(std::span<const std::uint8_t> rgba);

// A native icon from RGBA pixels; null if the image is empty or malformed.
HICON create_icon(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

// System services looked up at run time (newer than the oldest supported
// Windows, and not to be named in the import table).
void enable_per_monitor_dpi_awareness();
unsigned dpi_for_window(HWND hwnd);
unsigned dpi_for_monitor(HMONITOR monitor);
FrameInsets frame_insets(WindowStyles styles, unsigned dpi);

// The system's message font at the window's DPI, for the shell's own
// controls; the caller deletes it. Null when the system does not say.
HFONT message_font(HWND hwnd);
// The same at `dpi` (the one WM_DPICHANGED brings).
HFONT message_font_at(unsigned dpi);

}  // namespace shell::win32
