// A window's notices: short lines of text in a column across the top of the
// window, above the web view (below the origin bar), for what the client
// tells the user about the page (opens it dropped, say). What the column
// holds is the core's Notices model (web_app/notices.hpp): newest at the
// bottom, kMostNoticesShown at most, a burst of one kind one notice with a
// count; this class only draws it. A notice may carry buttons of its own
// (a question's Allow and Block, a download's Cancel); one of a kind that
// goes by itself also goes when clicked, with its Close button, or when the
// model lets it expire.
#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "web_app/notices.hpp"

namespace shell::win32 {

// The class name of a notice's window, for whoever looks for it; its text
// is the notice's.
inline constexpr wchar_t kNoticeClassName[] = L"ShellNotice";

// A button of a notice: its label, and what pressing it does (it may close
// the notice, or others).
struct NoticeButton {
  std::string label;
  std::function<void()> pressed;
};
inline constexpr std::size_t kMostNoticeButtons = 2;

class NoticeColumn {
 public:
  // `on_change` is called when the column grows or shrinks, so that the web
  // view below it can be laid out again.
  NoticeColumn(HWND parent, std::function<void()> on_change);
  ~NoticeColumn();
  NoticeColumn(const NoticeColumn&) = delete;
  NoticeColumn& operator=(const NoticeColumn&) = delete;

  // Shows a notice of `kind` with `buttons` (at most kMostNoticeButtons),
  // in place of `replaces` (0: of none); the notice that shows it.
  Notices::Id show(NoticeKind kind, std::string_view text, std::vector<NoticeButton> buttons = {},
                   Notices::Id replaces = 0);
  // New text for an open notice.
  void update(Notices::Id id, std::string_view text);
  // What the notice stood for has ended.
  void close_notice(Notices::Id id);
  // Lays the column out across the top of `client`; the part left below it
  // (all of it when no notice is shown).
  RECT layout(RECT client);
  // The window moved to a display of another scale: the font and the sizes
  // follow it from the next layout on.
  void dpi_changed(unsigned dpi);

 private:
  struct Row {
    HWND hwnd = nullptr;
    HWND close = nullptr;  // its Close button
    std::array<HWND, kMostNoticeButtons> buttons{};
    Notices::Id id = 0;  // 0: not in use
    NoticeKind kind = NoticeKind::opens_dropped;
  };
  static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  bool create_rows();
  // The rows from the model, and the timer for its next expiry.
  void sync();
  void close(std::size_t row);
  void press(std::size_t row, std::size_t button);
  void show_buttons(Row& row);
  // The width of a button labelled `label` in the column's font.
  [[nodiscard]] int button_width(HWND button) const;
  void expire();
  void paint(std::size_t row);
  [[nodiscard]] int row_height() const;

  HWND parent_ = nullptr;
  unsigned dpi_;  // the window's
  HFONT font_ = nullptr;
  std::array<Row, kMostNoticesShown> rows_{};
  Notices model_;
  std::map<Notices::Id, std::vector<NoticeButton>> buttons_;  // of the open notices that have some
  std::function<void()> on_change_;
};

}  // namespace shell::win32
