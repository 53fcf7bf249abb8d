// A native icon from the RGBA pixels the context carries (the window's
// icon), and the pixel layout the system takes for it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <vector>

namespace shell::win32 {

// RGBA rows (top to bottom) as BGRA with straight alpha, the layout of the
// 32-bit top-down DIB section an icon's colour bitmap is made from.
std::vector<std::uint8_t> rgba_to_bgra(std::span<const std::uint8_t> rgba);

// A native icon from RGBA pixels; null if the image is empty or malformed.
HICON create_icon(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

}  // namespace shell::win32
