/*
 * Turns RGBA pixels into an icon by checking their size, reordering them into a DIB section and
 * having the system build the icon from it; the result is null where a bitmap or the icon cannot
 * be made, and otherwise the caller's to destroy.
 */
#include "win32/icon.hpp"

#include <algorithm>

namespace shell::win32 {

std::vector<std::uint8_t> rgba_to_bgra(std::span<const std::uint8_t> rgba) {
  std::vector<std::uint8_t> out(rgba.size() / 4 * 4);
  // A trailing partial pixel is dropped: 10 bytes in give 8 out.
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    out[i + 0] = rgba[i + 2];
    out[i + 1] = rgba[i + 1];
    out[i + 2] = rgba[i + 0];
    out[i + 3] = rgba[i + 3];
  }
  return out;
}

HICON create_icon(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0 || rgba.size() != std::size_t{width} * height * 4) return nullptr;
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = static_cast<LONG>(width);
  header.bV5Height = -static_cast<LONG>(height);  // top-down rows
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  // Read as little-endian 32-bit values, the masks match the B, G, R, A byte order rgba_to_bgra
  // writes.
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;

  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP color = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (color == nullptr) return nullptr;
  const std::vector<std::uint8_t> bgra = rgba_to_bgra(rgba);
  std::copy(bgra.begin(), bgra.end(), static_cast<std::uint8_t*>(bits));
  GdiFlush();

  // The mask is ignored for 32-bit colour with alpha, but must exist.
  HBITMAP mask = CreateBitmap(static_cast<int>(width), static_cast<int>(height), 1, 1, nullptr);
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = color;
  info.hbmMask = mask;
  HICON icon = mask ? CreateIconIndirect(&info) : nullptr;
  // CreateIconIndirect copies both bitmaps, so they are deleted here whether or not it succeeded.
  DeleteObject(color);
  if (mask) DeleteObject(mask);
  return icon;
}

}  // namespace shell::win32
