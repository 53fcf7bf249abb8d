/*
 * Chooses the clipboard target to read an image from, recognises the paste keys, and lets one
 * image through after a press.
 */
#include "web_app/paste.hpp"

namespace shell {

std::optional<ClipboardImageRead> clipboard_image_read(std::span<const std::string> targets) {
  for (const std::string& target : targets) {
    // The whole list is searched for PNG first, so "image/jpeg" listed before "image/png" still
    // gives PNG.
    if (target == kPastedImageType) return ClipboardImageRead{target, false};
  }
  for (const std::string& target : targets) {
    // SVG is a document, not an image to decode here.
    if (target.starts_with("image/") && target.size() > 6 && target != "image/svg+xml") {
      return ClipboardImageRead{target, true};
    }
  }
  return std::nullopt;
}

bool is_paste_key(std::string_view key, bool ctrl, bool shift, bool alt) {
  if (alt) return false;
  if (ctrl && !shift) return key == "v" || key == "V";
  if (shift && !ctrl) return key == "Insert" || key == "KP_Insert";
  return false;
}

bool PasteGate::take(std::chrono::milliseconds now) {
  const bool open = pressed_ && now >= *pressed_ && now - *pressed_ <= kPasteWindow;
  // Cleared even when the answer is no, so a late call uses up the press too.
  pressed_.reset();
  return open;
}

}  // namespace shell
