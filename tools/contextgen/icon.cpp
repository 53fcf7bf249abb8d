/*
 * Loads the whole file into memory, follows the first directory entry to its image bytes, and has
 * libpng decode them to RGBA. Each check guards the reads after it, so their order matters.
 * Failures come back as an error prefixed with the file's path.
 */
#include "icon.hpp"

#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace contextgen {
namespace {

std::uint32_t le16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

shell::Result<RgbaImage> first_icon_image(const std::filesystem::path& ico) {
  std::ifstream in(ico, std::ios::binary);
  if (!in) return shell::Error{ico.string() + ": cannot be read"};
  std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in), {}};
  auto bad = [&](const std::string& why) { return shell::Error{ico.string() + ": " + why}; };

  // The minimum of 22 bytes covers the 6-byte header and one 16-byte entry, keeping the entry
  // reads below in range.
  if (data.size() < 6 + 16 || le16(&data[0]) != 0 || le16(&data[2]) != 1 || le16(&data[4]) == 0)
    return bad("not an icon file (icon directory header missing)");
  const std::uint8_t* entry = &data[6];
  std::uint32_t size = le32(entry + 8);
  std::uint32_t offset = le32(entry + 12);
  // Subtracting avoids 32-bit wraparound: offset 22 plus size 0xFFFFFFFF would wrap to 21 and
  // pass.
  if (offset > data.size() || size > data.size() - offset) return bad("first image lies outside the file");

  static constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (size < 8 || std::memcmp(&data[offset], kPngSignature, 8) != 0)
    return bad("first image is not stored as PNG");

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, &data[offset], size))
    return bad(std::string("first image: ") + image.message);
  // Must be set before PNG_IMAGE_SIZE, which depends on it: 32 x 32 x 4 gives 4096 bytes.
  image.format = PNG_FORMAT_RGBA;
  RgbaImage out;
  out.width = image.width;
  out.height = image.height;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
    std::string why = image.message;
    png_image_free(&image);
    return bad("first image: " + why);
  }
  // Tests the decoded dimensions; the directory entry's own are not read.
  if (out.width != 32 || out.height != 32)
    return bad("first image is " + std::to_string(out.width) + " x " + std::to_string(out.height) +
               ", the window icon needs 32 x 32");
  return out;
}

}  // namespace contextgen
