// The origin bar: while the window's document is not the web application's
// (a same-window link, a redirect, a sign-in through another site), a thin
// bar across the top of the window, above the web view, names its origin
// and whether the connection is secure, with a button that loads the web
// application again. The core decides when and with which words
// (web_app/origin_bar.hpp); the web view gives up the bar's height, the window
// keeps its size.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "web_app/origin_bar.hpp"

namespace shell::win32 {

// The class name of the bar's window, for whoever looks for it.
inline constexpr wchar_t kOriginBarClassName[] = L"ShellOriginBar";

class OriginBarView {
 public:
  // `back_text` is the button's label; `on_back` runs when it is pressed,
  // `on_change` when the bar appears or goes (the web view is laid out again).
  OriginBarView(HWND parent, std::string_view back_text, std::function<void()> on_back,
                std::function<void()> on_change);
  ~OriginBarView();
  OriginBarView(const OriginBarView&) = delete;
  OriginBarView& operator=(const OriginBarView&) = delete;

  // Shows `bar`, or hides the bar when there is none; false when the bar's
  // window could not be made.
  bool show(const std::optional<OriginBar>& bar);
  // Lays the bar out across the top of `client`; the part left below it
  // (all of it when none is shown).
  RECT layout(RECT client);
  // The window moved to a display of another scale: the font and the sizes
  // follow it from the next layout on.
  void dpi_changed(unsigned dpi);

 private:
  static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  bool create();
  void arrange();
  void paint();
  [[nodiscard]] bool shown() const;
  [[nodiscard]] int scaled(int logical) const;

  HWND parent_ = nullptr;
  unsigned dpi_;  // the window's
  HWND hwnd_ = nullptr;
  HWND origin_ = nullptr;    // the origin, as the user reads it
  HWND security_ = nullptr;  // "Secure connection" or "Not secure"
  HWND back_ = nullptr;      // the button
  HFONT font_ = nullptr;
  HBRUSH background_ = nullptr;
  bool secure_ = false;
  std::wstring back_text_;
  std::function<void()> on_back_;
  std::function<void()> on_change_;
};

}  // namespace shell::win32
