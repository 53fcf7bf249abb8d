// What both backends decide about a window from its definition: the monitor
// and place it opens at, the size it opens with, its size limits, which of
// its buttons it has, and whether its web view offers developer tools. Pure
// functions, in the caller's pixels.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <span>

#include "shell/config.hpp"

namespace shell {

// A size in device pixels of the caller's choosing: GTK's logical pixels,
// or Windows' physical pixels.
struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

// A length of the definition (logical pixels) in device pixels at `scale`
// device pixels per logical pixel, rounded to the nearest.
int to_device_pixels(double logical, double scale);

// The inner size a window opens with, at `scale`:
//   1. the definition's width and height;
//   2. at least the minimum, then at most the maximum where one is set; a
//      minimum above the maximum wins, as in CSS and in Windows' own tracking;
//   3. the whole window (inner size plus `frame`, what the decorations add)
//      kept within the work area, and under `prevent_overflow` within the
//      work area less the margin. This last step wins over the minimum, since
//      a window larger than its monitor cannot be used: the minimum holds
//      where the monitor has room for it.
// Never less than 1 x 1. `work_area` and `frame` are in device pixels; without
// a work area (no monitor known) step 3 is skipped.
PixelSize opening_size(const WindowSpec& spec, double scale, std::optional<PixelSize> work_area,
                       PixelSize frame = {});

struct PixelPoint {
  int x = 0;
  int y = 0;
  bool operator==(const PixelPoint&) const = default;
};

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PixelRect&) const = default;
  [[nodiscard]] bool contains(PixelPoint p) const {
    return p.x >= x && p.y >= y && p.x - x < width && p.y - y < height;
  }
};

// A monitor as the backend sees it, in its device pixels: the whole monitor,
// the part windows may use (without panels and task bars), and its device
// pixels per logical pixel.
struct MonitorArea {
  PixelRect bounds;
  PixelRect work;
  double scale = 1.0;
};

// The monitor a window opens on: the one that holds the window's x/y (at the
// primary monitor's scale) when the definition gives both, else the primary
// monitor. `monitors` is not empty; `primary` indexes it.
std::size_t opening_monitor(const WindowSpec& spec, std::span<const MonitorArea> monitors, std::size_t primary);

// Where and how large a window opens on its monitor, in device pixels.
struct Placement {
  PixelSize inner;                  // the content's size: opening_size at the monitor's scale
  PixelSize outer;                  // inner plus the frame
  std::optional<PixelPoint> origin;  // the outer top-left; nothing: the system places the window
  bool operator==(const Placement&) const = default;
};

// The window on `monitor` (`frame`: what the decorations add there):
//   1. `center`: centred on the work area. A centred window ignores x/y,
//      which then only choose its monitor (opening_monitor);
//   2. else x and y: there, at the monitor's scale;
//   3. else nothing: the system places it.
// Under `prevent_overflow` the size fits the work area less the margin
// (opening_size) and so does the position: the whole window stays inside,
// half the margin from each edge.
Placement place_on_monitor(const WindowSpec& spec, const MonitorArea& monitor, PixelSize frame = {});

// The monitor that holds `point`, else the primary one (`monitors` is not
// empty; `primary` indexes it).
std::size_t monitor_holding(PixelPoint point, std::span<const MonitorArea> monitors, std::size_t primary);

// A window a page opens for itself (window.open's features: left, top,
// width, height, in the screen's logical pixels; each may be missing).
struct RequestedGeometry {
  std::optional<int> x = std::nullopt;
  std::optional<int> y = std::nullopt;
  std::optional<int> width = std::nullopt;  // the content's
  std::optional<int> height = std::nullopt;
};
// The smallest content a page may ask for, in logical pixels, as browsers
// keep it.
inline constexpr int kSmallestNewWindow = 100;
// Where and how large it opens, over its opener (`opener`: the opener's
// outer rect, its top-left in the screen) on `monitor` (the opener's; the
// backend finds it with monitor_holding at the opener's centre):
//   1. the size asked for, at least kSmallestNewWindow, else the opener's
//      content size;
//   2. the place asked for, else centred over the opener when a size was
//      asked for, else a little below and right of the opener's top-left, so
//      that both windows show;
//   3. the whole window (content plus `frame`) fits the monitor's work area:
//      the size shrinks to fit, then the place moves inside.
Placement new_window_placement(const RequestedGeometry& requested, const PixelRect& opener, const MonitorArea& monitor,
                               PixelSize frame = {});
inline constexpr int kNewWindowOffset = 32;  // step 2's "a little", in logical pixels

// The definition of the `number`th window a page opens (1, 2, ...), from
// its opener's: the same look and web view settings, labelled
// "page-window-<number>", none of the definition's labels, so that the
// bridge admits nothing from it. It opens where new_window_placement puts
// it, shown and focused, as an ordinary window a user can move, resize,
// minimise, maximise and close: no place, size limits or overflow margin,
// no state (maximized, full-screen, on top or bottom, off the task bar) and
// no parent of the opener's.
WindowSpec page_window_spec(const WindowSpec& opener, unsigned number);

// The margin `prevent_overflow` asks for, in device pixels; nothing when the
// rule is off.
std::optional<PixelSize> overflow_margin(const WindowSpec& spec, double scale);

// The outer-size limits the user may resize within, each dimension
// including `frame`; kUnlimited where only the other dimension is limited.
// With a `work_area` (device pixels) the minimum is at most the work area,
// so that the window fits its monitor (see opening_size).
inline constexpr int kUnlimited = std::numeric_limits<int>::max();
struct SizeLimits {
  std::optional<PixelSize> min;  // a dimension without a minimum is 0
  std::optional<PixelSize> max;  // a dimension without a maximum is kUnlimited
};
SizeLimits size_limits(const WindowSpec& spec, double scale, PixelSize frame = {},
                       std::optional<PixelSize> work_area = std::nullopt);

// What the window offers the user. Maximising resizes, so a window that is
// not resizable is not maximizable either.
struct WindowAbilities {
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool operator==(const WindowAbilities&) const = default;
};
WindowAbilities window_abilities(const WindowSpec& spec);

// Developer tools: as the definition says, else only in debug builds.
#ifdef NDEBUG
inline constexpr bool kDebugBuild = false;
#else
inline constexpr bool kDebugBuild = true;
#endif
bool devtools_enabled(const WindowSpec& spec, bool debug_build = kDebugBuild);

}  // namespace shell
