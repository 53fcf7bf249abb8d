// Pasted images: which clipboard form is read, which keys ask for a paste,
// and the one read each press lets through.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "web_app/paste.hpp"

namespace shell {
namespace {

TEST(PastedImage, ReadsPngAsItIsAndOtherImagesReencoded) {
  using Targets = std::vector<std::string>;
  struct Case {
    Targets targets;
    std::optional<ClipboardImageRead> read;
  } cases[] = {
      {{"TARGETS", "image/png"}, ClipboardImageRead{"image/png", false}},
      {{"image/jpeg", "image/png", "text/html"}, ClipboardImageRead{"image/png", false}},
      {{"text/plain", "image/bmp", "image/jpeg"}, ClipboardImageRead{"image/bmp", true}},
      {{"image/svg+xml", "image/gif"}, ClipboardImageRead{"image/gif", true}},
      {{"image/svg+xml"}, std::nullopt},
      {{"text/plain", "UTF8_STRING", "text/uri-list"}, std::nullopt},
      {{"image/"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(clipboard_image_read(c.targets), c.read) << ::testing::PrintToString(c.targets);
  EXPECT_EQ(kPastedImageName, "image.png");
  EXPECT_EQ(kPastedImageType, "image/png");
}

TEST(PastedImage, OnlyThePasteKeysAskForAPaste) {
  struct Case {
    const char* key;
    bool ctrl, shift, alt;
    bool paste;
  } cases[] = {
      {"v", true, false, false, true},       {"V", true, false, false, true},
      {"Insert", false, true, false, true},  {"KP_Insert", false, true, false, true},
      {"v", false, false, false, false},     {"v", true, true, false, false},
      {"v", true, false, true, false},       {"Insert", false, false, false, false},
      {"Insert", true, false, false, false}, {"c", true, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_paste_key(c.key, c.ctrl, c.shift, c.alt), c.paste) << c.key << c.ctrl << c.shift << c.alt;
  }
}

TEST(PastedImage, EachPasteKeyLetsOneReadThroughSoon) {
  const std::chrono::milliseconds t0{std::chrono::seconds{100}};
  PasteGate gate;
  EXPECT_FALSE(gate.take(t0)) << "no key pressed";
  gate.pressed(t0);
  EXPECT_TRUE(gate.take(t0 + std::chrono::milliseconds{30}));
  EXPECT_FALSE(gate.take(t0 + std::chrono::milliseconds{31})) << "one read per press";
  gate.pressed(t0);
  EXPECT_TRUE(gate.take(t0 + PasteGate::kPasteWindow)) << "at the window's end";
  gate.pressed(t0);
  EXPECT_FALSE(gate.take(t0 + PasteGate::kPasteWindow + std::chrono::milliseconds{1})) << "too late";
  EXPECT_FALSE(gate.take(t0 + std::chrono::milliseconds{1})) << "a late ask uses the press up";
  gate.pressed(t0);
  EXPECT_FALSE(gate.take(t0 - std::chrono::milliseconds{1})) << "a clock before the press";
}

}  // namespace
}  // namespace shell
