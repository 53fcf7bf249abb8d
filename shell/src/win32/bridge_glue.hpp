// The Win32 side of the script bridge: what the transport sends, who sent
// it, and what the handlers may ask about windows, monitors and folders.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "shell/bridge.hpp"

namespace shell::win32 {

// What the page's transport posts: {"doc": "<document id>", "request": "<text>"}.
struct Envelope {
  std::string document;
  std::string request;
};
Result<Envelope> parse_envelope(std::string_view text);

// What the shell posts back to a document, as text for PostWebMessageAsString.
std::string reply_message(std::string_view document, std::string_view reply);
std::string event_message(std::string_view document, std::string_view event);

// The origin a request is judged by, from the sending document's address as
// the engine reports it: local only for pages of the asset origin itself
// (http, the asset host, no port, no user info).
PageOrigin sender_origin(std::string_view source_uri);

// The system's per-user folders.
bridge::UserDirs user_dirs();

// Window queries over a native window.
class NativeWindowQueries final : public bridge::WindowQueries {
 public:
  NativeWindowQueries(HWND hwnd, const WindowSpec* spec) : hwnd_(hwnd), spec_(spec) {}
  [[nodiscard]] std::string title() const override;
  [[nodiscard]] bridge::PhysicalSize inner_size() const override;
  [[nodiscard]] bridge::PhysicalSize outer_size() const override;
  [[nodiscard]] bridge::PhysicalPosition inner_position() const override;
  [[nodiscard]] bridge::PhysicalPosition outer_position() const override;
  [[nodiscard]] double scale_factor() const override;
  [[nodiscard]] bridge::WindowStates states() const override;
  [[nodiscard]] Theme theme() const override;
  [[nodiscard]] std::optional<bridge::Monitor> current_monitor() const override;

 private:
  HWND hwnd_;
  const WindowSpec* spec_;
};

bridge::Monitor describe_monitor(HMONITOR monitor);
std::vector<bridge::Monitor> all_monitors();

}  // namespace shell::win32
