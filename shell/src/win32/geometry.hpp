// A window's geometry and styles from its WindowSpec in Windows' terms: the
// core's placement in physical pixels with the frame around it, and the
// window styles its definition asks for. Pure: checked without a monitor
// (display.hpp asks the system for what these take).
#pragma once

#include <windows.h>

#include <optional>

#include "shell/config.hpp"
#include "web_app/window_rules.hpp"

namespace shell::win32 {

inline constexpr unsigned kBaseDpi = 96;

// Logical (device-independent) pixels at `dpi`, rounded to the nearest pixel.
int to_physical(double logical, unsigned dpi);

// Device pixels per logical pixel at `dpi`.
double scale_of(unsigned dpi);

// What the frame adds around the client area, in physical pixels.
struct FrameInsets {
  int left = 0, top = 0, right = 0, bottom = 0;
};
// The frame as the size it adds.
PixelSize frame_size(FrameInsets frame);

struct WindowPlacement {
  std::optional<POINT> origin;  // absent: the system picks the position
  SIZE outer{};                 // the window's size including its frame
  SIZE client{};
};

// A rectangle of the system's as the core's rules take it.
PixelRect pixel_rect(RECT r);

// The core's placement in Windows' terms.
WindowPlacement windows_terms(const Placement& placed);

// Size and position of the window when it opens on a monitor with `dpi`
// and work area `work` (both physical): the core's placement
// (place_on_monitor) in Windows' terms.
WindowPlacement place_window(const WindowSpec& spec, unsigned dpi, RECT work, FrameInsets frame);

struct WindowStyles {
  DWORD style = 0;
  DWORD ex_style = 0;
};
WindowStyles window_styles(const WindowSpec& spec);

}  // namespace shell::win32
