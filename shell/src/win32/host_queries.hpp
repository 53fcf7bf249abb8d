// What the bridge's handlers ask of the Win32 backend: windows, monitors and
// the user's folders.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.hpp"

namespace shell::win32 {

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
