// The committed icon files: the layout of icon.ico and icon.icns, the one
// canonical PNG form of every image, the emblem's pixels, and the window
// icon of the generated context, which must be icon.ico's first image.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/context.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes read_file(const std::string& relative) {
  std::ifstream in(std::string(VANTO_SOURCE_DIR) + "/" + relative, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + relative);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t le16(std::span<const std::uint8_t> b, std::size_t at) { return b[at] | b[at + 1] << 8; }
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

struct Rgba {
  std::uint32_t width = 0, height = 0;
  Bytes pixels;
  std::array<std::uint8_t, 4> at(std::uint32_t x, std::uint32_t y) const {
    const std::uint8_t* p = &pixels[(std::size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

// libpng's classic reader with no transformations: the stored bytes as they are.
Rgba decode_png(std::span<const std::uint8_t> data) {
  struct Source {
    std::span<const std::uint8_t> data;
    std::size_t pos = 0;
  } src{data};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Rgba out;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw std::runtime_error("libpng could not decode the image");
  }
  png_set_read_fn(png, &src, [](png_structp p, png_bytep dst, png_size_t n) {
    auto* s = static_cast<Source*>(png_get_io_ptr(p));
    if (s->pos + n > s->data.size()) png_error(p, "truncated");
    std::memcpy(dst, s->data.data() + s->pos, n);
    s->pos += n;
  });
  png_read_info(png, info);
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  if (png_get_bit_depth(png, info) != 8 || png_get_color_type(png, info) != PNG_COLOR_TYPE_RGBA)
    png_error(png, "not 8-bit RGBA");
  out.pixels.resize(std::size_t(out.width) * out.height * 4);
  std::vector<png_bytep> rows(out.height);
  for (std::uint32_t y = 0; y < out.height; ++y) rows[y] = &out.pixels[std::size_t(y) * out.width * 4];
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return out;
}

// The chunk types of a PNG file, in order, after its signature.
std::vector<std::string> chunk_types(std::span<const std::uint8_t> png) {
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < 8 || !std::equal(std::begin(kSignature), std::end(kSignature), png.begin()))
    throw std::runtime_error("no PNG signature");
  std::vector<std::string> types;
  for (std::size_t pos = 8; pos < png.size();) {
    if (pos + 12 > png.size()) throw std::runtime_error("truncated chunk");
    const std::uint32_t length = be32(png, pos);
    types.emplace_back(reinterpret_cast<const char*>(&png[pos + 4]), 4);
    pos += 12 + std::size_t(length);
    if (pos > png.size()) throw std::runtime_error("chunk runs past the end");
  }
  return types;
}

struct IcoEntry {
  std::uint32_t width, height, colours, reserved, planes, bpp, size, offset;
};

std::vector<IcoEntry> ico_entries(std::span<const std::uint8_t> ico) {
  std::vector<IcoEntry> entries;
  const std::uint32_t count = le16(ico, 4);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t e = 6 + 16 * std::size_t(i);
    entries.push_back({ico[e], ico[e + 1], ico[e + 2], ico[e + 3], le16(ico, e + 4), le16(ico, e + 6),
                       le32(ico, e + 8), le32(ico, e + 12)});
  }
  return entries;
}

const Bytes& ico() {
  static const Bytes data = read_file("icons/icon.ico");
  return data;
}

std::span<const std::uint8_t> ico_image(std::size_t index) {
  const IcoEntry e = ico_entries(ico()).at(index);
  return std::span<const std::uint8_t>(ico()).subspan(e.offset, e.size);
}

// Images in the file's order; 256 is written as 0 in the directory.
constexpr std::uint32_t kIcoSizes[] = {32, 16, 24, 48, 64, 256};

TEST(IconFile, DirectoryListsSixImagesInTheGroupOrder) {
  const Bytes& data = ico();
  ASSERT_GE(data.size(), 6u + 6 * 16);
  EXPECT_EQ(le16(data, 0), 0u);  // reserved
  EXPECT_EQ(le16(data, 2), 1u);  // icon, not cursor
  ASSERT_EQ(le16(data, 4), 6u);
  const auto entries = ico_entries(data);
  std::uint32_t expected_offset = 6 + 16 * 6;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i + 1));
    const IcoEntry& e = entries[i];
    const std::uint32_t dim = kIcoSizes[i] == 256 ? 0 : kIcoSizes[i];
    EXPECT_EQ(e.width, dim);
    EXPECT_EQ(e.height, dim);
    EXPECT_EQ(e.colours, 0u);
    EXPECT_EQ(e.reserved, 0u);
    EXPECT_EQ(e.planes, 1u);
    EXPECT_EQ(e.bpp, 32u);
    // The images follow the directory back to back, up to the end of the file.
    EXPECT_EQ(e.offset, expected_offset);
    expected_offset = e.offset + e.size;
  }
  EXPECT_EQ(expected_offset, data.size());
}

TEST(IconFile, EveryImageIsACanonicalRgbaPng) {
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE("image of " + std::to_string(kIcoSizes[i]) + " px");
    const auto png = ico_image(i);
    EXPECT_EQ(chunk_types(png), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    // IHDR: width, height, depth 8, colour type 6, compression 0, filter 0, no interlace.
    EXPECT_EQ(be32(png, 16), kIcoSizes[i]);
    EXPECT_EQ(be32(png, 20), kIcoSizes[i]);
    EXPECT_EQ(std::vector<int>(png.begin() + 24, png.begin() + 29), (std::vector<int>{8, 6, 0, 0, 0}));
    const Rgba img = decode_png(png);
    EXPECT_EQ(img.width, kIcoSizes[i]);
    EXPECT_EQ(img.height, kIcoSizes[i]);
  }
}

// Shape of the emblem at every size: (nearly) transparent corners, the dark
// ground reaching the edges between them, something white on it.
TEST(Emblem, EverySizeHasRoundedCornersOnTheDarkGround) {
  for (std::size_t i = 0; i < 6; ++i) {
    const std::uint32_t n = kIcoSizes[i];
    SCOPED_TRACE(std::to_string(n) + " px");
    const Rgba img = decode_png(ico_image(i));
    for (auto [x, y] : {std::pair{0u, 0u}, {n - 1, 0u}, {0u, n - 1}, {n - 1, n - 1}})
      EXPECT_LT(img.at(x, y)[3], 32) << "corner " << x << "," << y;  // at 16 px the arc grazes it
    const std::array<std::uint8_t, 4> ground{20, 20, 20, 255};
    for (auto [x, y] : {std::pair{n / 2, 0u}, {0u, n / 2}, {n - 1, n / 2}, {n / 2, n - 1}})
      EXPECT_EQ(img.at(x, y), ground) << "edge " << x << "," << y;
    std::size_t white = 0;
    for (std::size_t p = 0; p < img.pixels.size(); p += 4)
      white += img.pixels[p] == 255 && img.pixels[p + 1] == 255 && img.pixels[p + 2] == 255 && img.pixels[p + 3] == 255;
    EXPECT_GT(white, n * n / 50);
  }
}

TEST(Emblem, PixelStatisticsOfTheLargestImage) {
  const Rgba img = decode_png(ico_image(5));
  ASSERT_EQ(img.width, 256u);
  std::size_t dark = 0, white = 0, clear = 0;
  for (std::size_t p = 0; p < img.pixels.size(); p += 4) {
    const std::array<std::uint8_t, 4> px{img.pixels[p], img.pixels[p + 1], img.pixels[p + 2], img.pixels[p + 3]};
    dark += px == std::array<std::uint8_t, 4>{20, 20, 20, 255};
    white += px == std::array<std::uint8_t, 4>{255, 255, 255, 255};
    clear += px[3] == 0;
  }
  const double total = 256.0 * 256.0;
  EXPECT_NEAR(dark / total, 0.75, 0.05);   // about three quarters dark ground
  EXPECT_NEAR(white / total, 0.10, 0.03);  // about a tenth white
  // Outside the corner arcs (radius about a sixth of the side) and nowhere else.
  const double r = 256.0 / 6;
  EXPECT_NEAR(clear / total, (4 - 3.14159265) * r * r / total, 0.006);

  // The faint inner line, two pixels wide, eight pixels in: #333333 at alpha
  // 89 over the ground.
  for (std::uint32_t d : {8u, 9u})
    for (auto [x, y] : {std::pair{128u, d}, {d, 128u}, {255 - d, 128u}, {128u, 255 - d}}) {
      const auto px = img.at(x, y);
      EXPECT_EQ(px[3], 255);
      EXPECT_NEAR(px[0], 20 + (0x33 - 20) * 89 / 255.0, 2.0) << x << "," << y;
    }
  EXPECT_EQ(img.at(128, 7), (std::array<std::uint8_t, 4>{20, 20, 20, 255}));
  EXPECT_EQ(img.at(128, 10), (std::array<std::uint8_t, 4>{20, 20, 20, 255}));
}

// The centre of the main pad: #EEEEEE at alpha 60 over the ground, inside a
// white ring; above it, between the two middle toes, the bare ground.
TEST(Emblem, MainPadHasItsTranslucentCentre) {
  const Rgba img = decode_png(ico_image(5));
  const auto centre = img.at(128, 175);
  EXPECT_EQ(centre[3], 255);
  EXPECT_NEAR(centre[0], 20 + (0xEE - 20) * 60 / 255.0, 2.0);
  EXPECT_EQ(centre[0], centre[1]);
  EXPECT_EQ(centre[1], centre[2]);
  EXPECT_EQ(img.at(128, 138), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));  // the ring above it
  EXPECT_EQ(img.at(128, 90), (std::array<std::uint8_t, 4>{20, 20, 20, 255}));
}

TEST(PackageIcons, PngFilesAreTheSameImagesInTheSameForm) {
  struct Case {
    const char* file;
    std::uint32_t size;
    int ico_index;  // -1: not in icon.ico
  };
  for (const Case& c : {Case{"icons/32x32.png", 32, 0}, Case{"icons/128x128.png", 128, -1},
                        Case{"icons/128x128@2x.png", 256, 5}}) {
    SCOPED_TRACE(c.file);
    const Bytes png = read_file(c.file);
    EXPECT_EQ(chunk_types(png), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    const Rgba img = decode_png(png);
    EXPECT_EQ(img.width, c.size);
    EXPECT_EQ(img.height, c.size);
    if (c.ico_index >= 0) {
      EXPECT_EQ(img.pixels, decode_png(ico_image(c.ico_index)).pixels);
    }
  }
}

TEST(PackageIcons, IcnsHoldsPngImagesOfTheMacSizes) {
  const Bytes icns = read_file("icons/icon.icns");
  ASSERT_GE(icns.size(), 8u);
  EXPECT_EQ(std::string(icns.begin(), icns.begin() + 4), "icns");
  EXPECT_EQ(be32(icns, 4), icns.size());
  std::vector<std::pair<std::string, std::uint32_t>> seen;
  for (std::size_t pos = 8; pos < icns.size();) {
    ASSERT_LE(pos + 8, icns.size());
    const std::string type(icns.begin() + pos, icns.begin() + pos + 4);
    const std::uint32_t length = be32(icns, pos + 4);
    ASSERT_GE(length, 8u);
    ASSERT_LE(pos + length, icns.size());
    const Rgba img = decode_png(std::span<const std::uint8_t>(icns).subspan(pos + 8, length - 8));
    EXPECT_EQ(img.width, img.height) << type;
    seen.emplace_back(type, img.width);
    pos += length;
  }
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::uint32_t>>{
                      {"icp4", 16}, {"icp5", 32}, {"icp6", 64}, {"ic07", 128},
                      {"ic08", 256}, {"ic09", 512}, {"ic10", 1024}}));
}

// The generated context's window icon is icon.ico's first image, decoded.
TEST(WindowIcon, IsTheFirstIconImageDecoded) {
  const shell::AppContext ctx = create_context(kAppAssets);
  const Rgba first = decode_png(ico_image(0));
  ASSERT_EQ(first.pixels.size(), 4096u);
  EXPECT_EQ(ctx.window_icon.width, first.width);
  EXPECT_EQ(ctx.window_icon.height, first.height);
  EXPECT_TRUE(std::ranges::equal(ctx.window_icon.rgba, first.pixels));
}

}  // namespace
