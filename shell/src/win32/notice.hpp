// A window's notice: one line of text in a strip across the top of the
// window, above the web view, for what the client tells the user about the
// page (an address it did not open, say). One at a time: a new text
// replaces the one shown. It goes when clicked or after kNoticeLifetime.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace shell::win32 {

inline constexpr std::chrono::milliseconds kNoticeLifetime{8000};

// The class name of the notice's window, for whoever looks for it.
inline constexpr wchar_t kNoticeClassName[] = L"ShellNotice";

class Notice {
 public:
  // `on_change` is called when the strip appears or goes, so that the web
  // view below it can be laid out again.
  Notice(HWND parent, std::function<void()> on_change);
  ~Notice();
  Notice(const Notice&) = delete;
  Notice& operator=(const Notice&) = delete;

  void show(std::string_view text);
  void hide();
  // Lays the strip out across the top of `client`; the part left below it
  // (all of it when none is shown).
  RECT layout(RECT client);

 private:
  static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  void paint();
  [[nodiscard]] int height() const;

  HWND parent_ = nullptr;
  HWND hwnd_ = nullptr;
  HFONT font_ = nullptr;
  std::wstring text_;
  std::function<void()> on_change_;
};

}  // namespace shell::win32
