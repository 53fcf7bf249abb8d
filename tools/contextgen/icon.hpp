// The default window icon: the first image of an .ico file, as RGBA.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "shell/result.hpp"

namespace contextgen {

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // rows top to bottom, straight alpha
};

// Decodes the first image of the icon directory. Images stored as PNG are
// decoded with libpng; the first image must be 32 x 32.
shell::Result<RgbaImage> first_icon_image(const std::filesystem::path& ico);

}  // namespace contextgen
