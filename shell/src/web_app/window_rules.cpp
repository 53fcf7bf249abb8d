/*
 * Computes where windows open, how large they are and what limits they get, in device pixels.
 * Logical lengths go through to_device_pixels with a monitor's scale; frames, work areas and
 * bounds are already in pixels and are added or subtracted as they are. For a configured window,
 * opening_monitor picks the monitor and place_on_monitor sizes the window with opening_size, then
 * positions it. new_window_placement does the same work for a window requested by a page, starting
 * from its opener. Inner sizes leave out the frame, outer sizes include it.
 */
#include "web_app/window_rules.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace shell {

// Halves round away from zero: 101 at scale 1.5 is 151.5 and becomes 152.
int to_device_pixels(double logical, double scale) { return static_cast<int>(std::lround(logical * scale)); }

// A zero margin and no margin differ: `true` gives a zero margin, so place_on_monitor still keeps
// the window inside the work area, while `false` or an unset value lets it lie outside.
std::optional<PixelSize> overflow_margin(const WindowSpec& spec, double scale) {
  if (!spec.prevent_overflow) return std::nullopt;
  if (const Size* margin = std::get_if<Size>(&*spec.prevent_overflow)) {
    return PixelSize{to_device_pixels(margin->width, scale), to_device_pixels(margin->height, scale)};
  }
  if (std::get<bool>(*spec.prevent_overflow)) return PixelSize{};
  return std::nullopt;
}

PixelSize opening_size(const WindowSpec& spec, double scale, std::optional<PixelSize> work_area, PixelSize frame) {
  auto clamp = [scale](double length, const std::optional<double>& min, const std::optional<double>& max) {
    int pixels = to_device_pixels(length, scale);
    // The minimum is applied last and wins a conflict: with a maximum of 400 and a minimum of 500,
    // the length is 500.
    if (max) pixels = std::min(pixels, to_device_pixels(*max, scale));
    if (min) pixels = std::max(pixels, to_device_pixels(*min, scale));
    return pixels;
  };
  PixelSize size{clamp(spec.width, spec.min_width, spec.max_width), clamp(spec.height, spec.min_height, spec.max_height)};
  // The work area comes after the minimum, so a window may open smaller than its minimum to fit. A
  // work area 1920 wide with a margin of 20 and a frame of 10 leaves at most 1890.
  if (work_area) {
    const PixelSize margin = overflow_margin(spec, scale).value_or(PixelSize{});
    size.width = std::min(size.width, work_area->width - margin.width - frame.width);
    size.height = std::min(size.height, work_area->height - margin.height - frame.height);
  }
  // Margin and frame can use up the whole work area; the size still stays at least one pixel.
  return PixelSize{std::max(1, size.width), std::max(1, size.height)};
}

std::size_t monitor_holding(PixelPoint point, std::span<const MonitorArea> monitors, std::size_t primary) {
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    // Where monitors overlap, the first in the list wins; a point on none of them falls to
    // `primary`.
    if (monitors[i].bounds.contains(point)) return i;
  }
  return primary;
}

std::size_t opening_monitor(const WindowSpec& spec, std::span<const MonitorArea> monitors, std::size_t primary) {
  // The range check guards the indexing below. An out-of-range `primary` is handed back unchanged,
  // so with an empty list the result is no valid index.
  if (!spec.x || !spec.y || primary >= monitors.size()) return primary;
  // The monitor is not known yet, so the primary's scale turns the logical position into a point
  // to look up.
  const double scale = monitors[primary].scale;
  return monitor_holding(PixelPoint{to_device_pixels(*spec.x, scale), to_device_pixels(*spec.y, scale)}, monitors,
                         primary);
}

Placement new_window_placement(const RequestedGeometry& requested, const PixelRect& opener, const MonitorArea& monitor,
                               PixelSize frame) {
  const double scale = monitor.scale;
  const PixelRect& work = monitor.work;
  auto asked = [scale](const std::optional<int>& length, int otherwise) {
    // The smallest size is enforced before scaling, and only on a length the page gave.
    // `otherwise` is already in pixels and must not be scaled again.
    return length ? to_device_pixels(std::max(*length, kSmallestNewWindow), scale) : otherwise;
  };
  Placement p;
  // The opener's rectangle includes its frame, so the frame is taken off to get an inner size.
  p.inner = PixelSize{asked(requested.width, opener.width - frame.width),
                      asked(requested.height, opener.height - frame.height)};
  p.inner.width = std::max(1, std::min(p.inner.width, work.width - frame.width));
  p.inner.height = std::max(1, std::min(p.inner.height, work.height - frame.height));
  p.outer = PixelSize{p.inner.width + frame.width, p.inner.height + frame.height};
  // Asking for one length is enough to centre the window over its opener on both axes. An opener
  // at 100, 800 wide, with a new outer width of 400 gives 300. Without a requested size the window
  // is shifted by the offset instead.
  const bool sized = requested.width || requested.height;
  const int offset = to_device_pixels(kNewWindowOffset, scale);
  auto place = [&](const std::optional<int>& at, int start, int length, int outer) {
    if (at) return to_device_pixels(*at, scale);
    return sized ? start + (length - outer) / 2 : start + offset;
  };
  PixelPoint origin{place(requested.x, opener.x, opener.width, p.outer.width),
                    place(requested.y, opener.y, opener.height, p.outer.height)};
  // std::clamp needs a lower bound no greater than the upper. The inner max keeps that so when the
  // outer size exceeds the work area, and the window then starts at the area's left edge.
  origin.x = std::clamp(origin.x, work.x, std::max(work.x, work.x + work.width - p.outer.width));
  origin.y = std::clamp(origin.y, work.y, std::max(work.y, work.y + work.height - p.outer.height));
  p.origin = origin;
  return p;
}

WindowSpec page_window_spec(const WindowSpec& opener, unsigned number) {
  // Starts as a copy, so whatever is not changed below, such as width and height, is inherited
  // from the opener. A field added to WindowSpec is inherited too unless it is reset here.
  WindowSpec spec = opener;
  spec.label = "page-window-" + std::to_string(number);
  spec.create = false;
  spec.parent.reset();
  spec.center = false;
  for (auto* unset : {&spec.x, &spec.y, &spec.min_width, &spec.min_height, &spec.max_width, &spec.max_height}) {
    unset->reset();
  }
  spec.prevent_overflow.reset();
  for (bool* on : {&spec.resizable, &spec.maximizable, &spec.minimizable, &spec.closable, &spec.decorations,
                   &spec.visible, &spec.focus, &spec.focusable}) {
    *on = true;
  }
  for (bool* off : {&spec.fullscreen, &spec.maximized, &spec.always_on_top, &spec.always_on_bottom,
                    &spec.skip_taskbar, &spec.visible_on_all_workspaces}) {
    *off = false;
  }
  return spec;
}

Placement place_on_monitor(const WindowSpec& spec, const MonitorArea& monitor, PixelSize frame) {
  const PixelRect& work = monitor.work;
  Placement p;
  p.inner = opening_size(spec, monitor.scale, PixelSize{work.width, work.height}, frame);
  p.outer = PixelSize{p.inner.width + frame.width, p.inner.height + frame.height};
  // Centring takes precedence over a given position. With neither, or with only one of x and y,
  // the origin stays empty.
  if (spec.center) {
    p.origin = PixelPoint{work.x + (work.width - p.outer.width) / 2, work.y + (work.height - p.outer.height) / 2};
  } else if (spec.x && spec.y) {
    p.origin = PixelPoint{to_device_pixels(*spec.x, monitor.scale), to_device_pixels(*spec.y, monitor.scale)};
  }
  // The margin is kept from the work area's edges, half on each side.
  auto keep_inside = [](int at, int start, int length, int margin, int outer) {
    // An odd margin puts the extra pixel at the far side: 15 splits into 7 and 8. With start 0,
    // length 1000 and outer 400, positions run from 7 to 592.
    const int first = start + margin / 2;
    const int last = start + length - (margin - margin / 2) - outer;
    return std::clamp(at, first, std::max(first, last));
  };
  if (std::optional<PixelSize> margin = overflow_margin(spec, monitor.scale); margin && p.origin) {
    p.origin->x = keep_inside(p.origin->x, work.x, work.width, margin->width, p.outer.width);
    p.origin->y = keep_inside(p.origin->y, work.y, work.height, margin->height, p.outer.height);
  }
  return p;
}

SizeLimits size_limits(const WindowSpec& spec, double scale, PixelSize frame, std::optional<PixelSize> work_area) {
  SizeLimits limits;
  auto pixels = [&](const std::optional<double>& length, int frame_part, int absent) {
    // Limits apply to the outer size, so the frame is added to a given length; an absent one gets
    // a value that does not restrict.
    return length ? to_device_pixels(*length, scale) + frame_part : absent;
  };
  if (spec.min_width || spec.min_height) {
    limits.min = PixelSize{pixels(spec.min_width, frame.width, 0), pixels(spec.min_height, frame.height, 0)};
    // A minimum larger than the work area would keep the window from ever fitting, so it is cut to
    // the area's size.
    if (work_area) {
      limits.min->width = std::max(0, std::min(limits.min->width, work_area->width));
      limits.min->height = std::max(0, std::min(limits.min->height, work_area->height));
    }
  }
  if (spec.max_width || spec.max_height) {
    limits.max = PixelSize{pixels(spec.max_width, frame.width, kUnlimited),
                           pixels(spec.max_height, frame.height, kUnlimited)};
  }
  return limits;
}

WindowAbilities window_abilities(const WindowSpec& spec) {
  // A window that cannot be resized cannot be maximized either, whatever the spec says.
  return WindowAbilities{.resizable = spec.resizable,
                         .maximizable = spec.maximizable && spec.resizable,
                         .minimizable = spec.minimizable,
                         .closable = spec.closable};
}

// An explicit setting wins in both directions: `false` turns the tools off even in a debug build.
bool devtools_enabled(const WindowSpec& spec, bool debug_build) { return spec.devtools.value_or(debug_build); }

}  // namespace shell
