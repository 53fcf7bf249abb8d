// A pasted image reaches the page as a browser gives it: a file in the paste
// event's clipboardData (files and items) named image.png, of type
// image/png, with the image's bytes. The engine's own paste gives the page
// no file for an image on the clipboard, so the shell reads the image itself
// and hands it to the page, only for a paste the user asked for with a key.
// Pure rules, the same on every platform.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace shell {

// The file a pasted image becomes.
inline constexpr std::string_view kPastedImageName = "image.png";
inline constexpr std::string_view kPastedImageType = "image/png";

// How to read the image from a clipboard that offers `targets` (MIME types):
// image/png as it is; else the first other image type (not SVG), decoded and
// encoded again as PNG; nothing when the clipboard holds no image.
struct ClipboardImageRead {
  std::string target;
  bool reencode = false;  // decode `target` and encode it as PNG
  bool operator==(const ClipboardImageRead&) const = default;
};
std::optional<ClipboardImageRead> clipboard_image_read(std::span<const std::string> targets);

// Whether a key press asks for a paste: Ctrl+V and Shift+Insert, without
// other modifiers. `key` is the key's name ("v", "V", "Insert").
bool is_paste_key(std::string_view key, bool ctrl, bool shift, bool alt);

// The user's paste keys: each lets the page read one image from the
// clipboard, within kPasteWindow of the press; nothing else does. Times
// are the core's "now" (start/clock.hpp's monotonic_now()).
class PasteGate {
 public:
  static constexpr std::chrono::milliseconds kPasteWindow{5000};

  void pressed(std::chrono::milliseconds at) { pressed_ = at; }
  // Whether the image may be read now; a press lets one read through.
  bool take(std::chrono::milliseconds now);

 private:
  std::optional<std::chrono::milliseconds> pressed_;
};

}  // namespace shell
