// What a window's geometry needs of the system: the monitors and their work
// areas, the DPI of a monitor or a window, the frame the system draws around
// a client area, and the message font at a DPI. The services newer than the
// oldest supported Windows are looked up at run time, so that none is named
// in the import table.
#pragma once

#include <windows.h>

#include "web_app/window_rules.hpp"
#include "win32/geometry.hpp"

namespace shell::win32 {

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

void enable_per_monitor_dpi_awareness();
unsigned dpi_for_window(HWND hwnd);
unsigned dpi_for_monitor(HMONITOR monitor);
// The frame around a client area of a window with `styles` at `dpi`.
FrameInsets frame_insets(WindowStyles styles, unsigned dpi);

// The system's message font at `dpi` (the window's, or the one
// WM_DPICHANGED brings), for the shell's own controls; the caller deletes
// it. Null when the system does not say.
HFONT message_font_at(unsigned dpi);

}  // namespace shell::win32
