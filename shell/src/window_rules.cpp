/*
 * Turns a window definition's logical lengths into device pixels at a given scale, and settles its
 * opening size, size limits and abilities. Each length is rounded on its own before any pixel
 * sums, so frame and work area must already be in device pixels. Nothing here keeps state between
 * calls.
 */
#include "shell/window_rules.hpp"

#include <algorithm>
#include <cmath>

namespace shell {

int to_device_pixels(double logical, double scale) { return static_cast<int>(std::lround(logical * scale)); }

// Nullopt means no cap at all, while a zero margin still caps the window to the work area.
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
    // The minimum is applied last and wins a conflict: length 500, max 400, min 600 at scale 1
    // gives 400, then 600.
    if (max) pixels = std::min(pixels, to_device_pixels(*max, scale));
    if (min) pixels = std::max(pixels, to_device_pixels(*min, scale));
    return pixels;
  };
  PixelSize size{clamp(spec.width, spec.min_width, spec.max_width), clamp(spec.height, spec.min_height, spec.max_height)};
  if (std::optional<PixelSize> margin = overflow_margin(spec, scale); margin && work_area) {
    // This cap comes after the minimum and may go below it: work area 1920, margin 20, frame 16
    // leaves at most 1884.
    size.width = std::min(size.width, work_area->width - margin->width - frame.width);
    size.height = std::min(size.height, work_area->height - margin->height - frame.height);
  }
  return PixelSize{std::max(1, size.width), std::max(1, size.height)};
}

SizeLimits size_limits(const WindowSpec& spec, double scale, PixelSize frame) {
  SizeLimits limits;
  auto pixels = [&](const std::optional<double>& length, int frame_part, int absent) {
    return length ? to_device_pixels(*length, scale) + frame_part : absent;
  };
  // One given side sets the pair; the other becomes 0 here, or kUnlimited for the maximum. Unlike
  // the opening size, these include the frame.
  if (spec.min_width || spec.min_height) {
    limits.min = PixelSize{pixels(spec.min_width, frame.width, 0), pixels(spec.min_height, frame.height, 0)};
  }
  if (spec.max_width || spec.max_height) {
    limits.max = PixelSize{pixels(spec.max_width, frame.width, kUnlimited),
                           pixels(spec.max_height, frame.height, kUnlimited)};
  }
  return limits;
}

WindowAbilities window_abilities(const WindowSpec& spec) {
  return WindowAbilities{.resizable = spec.resizable,
                         .maximizable = spec.maximizable && spec.resizable,
                         .minimizable = spec.minimizable,
                         .closable = spec.closable};
}

bool devtools_enabled(const WindowSpec& spec, bool debug_build) { return spec.devtools.value_or(debug_build); }

}  // namespace shell
