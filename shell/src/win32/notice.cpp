/*
 * Shows a column of notices as child windows across the top of a parent window. A call to show, a
 * click that closes or the expiry timer changes the model first; sync then copies the model's
 * state into the rows, sets the timer again and tells the owner through on_change_. Sync moves
 * nothing: the rows get their place and size when layout is called, which returns the area left
 * below them. The row windows are made with the first notice and then reused, hidden while they
 * have none. Row and button numbers travel as control ids, so proc can tell what was clicked.
 */
#include "win32/notice.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "text/utf16.hpp"
#include "win32/display.hpp"
#include "start/clock.hpp"

namespace shell::win32 {
namespace {

constexpr UINT_PTR kExpiryTimer = 1;
// At 96 dpi.
constexpr int kRowHeight = 28;
// Also the least width of a notice's own buttons, not just of Close.
constexpr int kCloseWidth = 64;
constexpr int kButtonMargin = 3;
constexpr int kTextPadding = 12;  // on each side of a button's label
constexpr COLORREF kBackground = RGB(0xFF, 0xF4, 0xCE);
constexpr COLORREF kDivider = RGB(0xE8, 0xD9, 0xA6);
constexpr COLORREF kForeground = RGB(0x1F, 0x1F, 0x1F);
constexpr wchar_t kCloseText[] = L"Close";
constexpr int kCloseId = 1;         // the Close button's control id
constexpr int kFirstButtonId = 10;  // a notice's own buttons', in order

void register_class() {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExW(GetModuleHandleW(nullptr), kNoticeClassName, &existing)) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;  // replaced by the object's procedure once it exists
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_HAND);
  wc.lpszClassName = kNoticeClassName;
  RegisterClassExW(&wc);
}

std::wstring text_of(HWND hwnd) {
  // One more than the length makes room for the terminator, and the resize to the count copied
  // drops it: "Close" takes a buffer of 6 and ends as 5.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

NoticeColumn::NoticeColumn(HWND parent, std::function<void()> on_change)
    : parent_(parent), dpi_(dpi_for_window(parent)), on_change_(std::move(on_change)) {}

NoticeColumn::~NoticeColumn() {
  for (Row& row : rows_) {
    // The parent's end may already have destroyed its child windows.
    if (row.hwnd == nullptr || !IsWindow(row.hwnd)) continue;
    // With the pointer cleared, proc passes the messages DestroyWindow sends to DefWindowProcW and
    // not to an object that is going away.
    SetWindowLongPtrW(row.hwnd, GWLP_USERDATA, 0);
    DestroyWindow(row.hwnd);
  }
  if (font_) DeleteObject(font_);
}

// A window per row the column can show, made with the first notice; each
// knows its place by its control id (row + 1).
bool NoticeColumn::create_rows() {
  register_class();
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    HWND hwnd = CreateWindowExW(0, kNoticeClassName, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0,
                                parent_, reinterpret_cast<HMENU>(i + 1), GetModuleHandleW(nullptr), nullptr);
    if (hwnd == nullptr) return false;  // nothing to show them in: the page goes on as it is
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NoticeColumn::proc));
    if (font_ == nullptr) font_ = message_font_at(dpi_);
    rows_[i].hwnd = hwnd;
    const auto button = [&](const wchar_t* text, int id) {
      HWND b = CreateWindowExW(0, L"BUTTON", text, WS_CHILD | BS_PUSHBUTTON, 0, 0, 0, 0, hwnd,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
      if (b && font_) SendMessageW(b, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
      return b;
    };
    rows_[i].close = button(kCloseText, kCloseId);
    for (std::size_t b = 0; b < kMostNoticeButtons; ++b) {
      rows_[i].buttons[b] = button(L"", kFirstButtonId + static_cast<int>(b));
    }
  }
  return true;
}

Notices::Id NoticeColumn::show(NoticeKind kind, std::string_view text, std::vector<NoticeButton> buttons,
                               Notices::Id replaces) {
  if (rows_[0].hwnd == nullptr && !create_rows()) return 0;
  const Notices::Id id = model_.show(kind, std::string(text), monotonic_now(), replaces);
  if (buttons.size() > kMostNoticeButtons) buttons.resize(kMostNoticeButtons);
  if (!buttons.empty()) buttons_[id] = std::move(buttons);
  sync();
  return id;
}

void NoticeColumn::update(Notices::Id id, std::string_view text) {
  // A notice may have expired or been closed since its id was given out; the call then does
  // nothing.
  if (!model_.open(id)) return;
  model_.update(id, std::string(text), monotonic_now());
  sync();
}

void NoticeColumn::close_notice(Notices::Id id) {
  if (!model_.open(id)) return;
  model_.close(id);
  sync();
}

// A row's buttons for the notice it shows now: its own, then Close for a
// kind that goes by itself.
void NoticeColumn::show_buttons(Row& row) {
  const auto own = buttons_.find(row.id);
  for (std::size_t b = 0; b < kMostNoticeButtons; ++b) {
    const bool used = own != buttons_.end() && b < own->second.size();
    if (used) SetWindowTextW(row.buttons[b], widen(own->second[b].label).c_str());
    ShowWindow(row.buttons[b], used ? SW_SHOWNA : SW_HIDE);
  }
  ShowWindow(row.close, notice_expires(row.kind) ? SW_SHOWNA : SW_HIDE);
}

void NoticeColumn::sync() {
  // However a notice ended, its buttons and their callbacks are dropped here, at the next sync.
  std::erase_if(buttons_, [&](const auto& entry) { return !model_.open(entry.first); });
  const std::vector<Notices::Shown> shown = model_.shown();
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    Row& row = rows_[i];
    row.id = i < shown.size() ? shown[i].id : 0;
    if (row.hwnd == nullptr) continue;
    if (row.id == 0) {
      ShowWindow(row.hwnd, SW_HIDE);
      continue;
    }
    row.kind = shown[i].kind;
    show_buttons(row);
    SetWindowTextW(row.hwnd, widen(shown[i].text).c_str());  // what accessibility tools (and the tests) read
    ShowWindow(row.hwnd, SW_SHOWNA);
    InvalidateRect(row.hwnd, nullptr, TRUE);
  }
  // One timer, on the first row's window even while that row is hidden, serves the whole column
  // and is set for the next expiry alone.
  if (HWND timer = rows_[0].hwnd) {
    KillTimer(timer, kExpiryTimer);
    if (const auto next = model_.next_expiry()) {
      // The wait is at least 1: an expiry already past would give a negative count, which as a
      // UINT is a very long wait.
      const auto wait = std::max<std::chrono::milliseconds::rep>(1, (*next - monotonic_now()).count());
      SetTimer(timer, kExpiryTimer, static_cast<UINT>(wait), nullptr);
    }
  }
  if (on_change_) on_change_();  // the column's height, and each row's place
}

void NoticeColumn::close(std::size_t row) {
  // A notice that does not expire stays when its row is clicked; close_notice, which has no such
  // check, can still end it.
  if (row >= rows_.size() || rows_[row].id == 0 || !notice_expires(rows_[row].kind)) return;
  model_.close(rows_[row].id);
  sync();
}

void NoticeColumn::press(std::size_t row, std::size_t button) {
  if (row >= rows_.size()) return;
  const auto own = buttons_.find(rows_[row].id);
  if (own == buttons_.end() || button >= own->second.size()) return;
  // A copy, because closing the notice runs sync, which erases the entry that holds the function
  // while it is still running.
  const std::function<void()> pressed = own->second[button].pressed;  // it may close this notice
  if (pressed) pressed();
}

int NoticeColumn::button_width(HWND button) const {
  const std::wstring text = text_of(button);
  HDC dc = GetDC(button);
  // A fresh DC holds the system's default font; measured in that, the width would not fit the
  // label as the button draws it.
  HGDIOBJ old = font_ ? SelectObject(dc, font_) : nullptr;
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  if (old) SelectObject(dc, old);
  ReleaseDC(button, dc);
  const int least = static_cast<int>(std::lround(kCloseWidth * scale_of(dpi_)));
  // At a scale of 1.5 the least width is 96 and the padding 36 in all, so a label 50 wide gets 96
  // and one 80 wide gets 116.
  return std::max<int>(least, size.cx + static_cast<int>(std::lround(2 * kTextPadding * scale_of(dpi_))));
}

void NoticeColumn::expire() {
  model_.expire(monotonic_now());
  sync();
}

int NoticeColumn::row_height() const { return static_cast<int>(std::lround(kRowHeight * scale_of(dpi_))); }

void NoticeColumn::dpi_changed(unsigned dpi) {
  dpi_ = dpi;
  if (rows_[0].hwnd == nullptr) return;  // made at the new scale with the first notice
  // The new font is made before the old one goes, so that a failure here leaves the buttons and
  // the rows' text with the font they had.
  HFONT font = message_font_at(dpi);
  if (font == nullptr) return;
  for (const Row& row : rows_) {
    if (row.close) SendMessageW(row.close, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    for (HWND b : row.buttons) {
      if (b) SendMessageW(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    if (row.hwnd) InvalidateRect(row.hwnd, nullptr, TRUE);  // its text is drawn in the font
  }
  if (font_) DeleteObject(font_);
  font_ = font;
}

// Each row across the top of what is left; its shown buttons at its end,
// right to left: Close, then its own from the last.
RECT NoticeColumn::layout(RECT client) {
  const int margin = static_cast<int>(std::lround(kButtonMargin * scale_of(dpi_)));
  for (const Row& row : rows_) {
    if (row.hwnd == nullptr || row.id == 0) continue;
    const int height = std::min<int>(row_height(), client.bottom - client.top);
    const int width = client.right - client.left;
    SetWindowPos(row.hwnd, HWND_TOP, client.left, client.top, width, height, SWP_NOACTIVATE);
    // For a row 800 wide at scale 1, right starts at 797; a Close 64 wide goes to 733, and the
    // next button, if 74 wide, to 656.
    int right = width - margin;
    for (HWND b : {row.close, row.buttons[1], row.buttons[0]}) {
      if (b == nullptr || !IsWindowVisible(b)) continue;
      const int w = button_width(b);
      right = std::max(0, right - w);
      MoveWindow(b, right, margin, w, std::max(0, height - 2 * margin), TRUE);
      right -= margin;
    }
    // The rectangle is the function's own copy, shrunk row by row: from a top of 0, two rows of 28
    // leave it at 56.
    client.top += height;
  }
  return client;
}

void NoticeColumn::paint(std::size_t row) {
  HWND hwnd = rows_[row].hwnd;
  PAINTSTRUCT ps;
  // BeginPaint marks the area as painted; without it WM_PAINT would keep coming.
  HDC dc = BeginPaint(hwnd, &ps);
  RECT area{};
  GetClientRect(hwnd, &area);
  HBRUSH background = CreateSolidBrush(kBackground);
  FillRect(dc, &area, background);
  DeleteObject(background);
  RECT divider{area.left, area.bottom - 1, area.right, area.bottom};
  HBRUSH line = CreateSolidBrush(kDivider);
  FillRect(dc, &divider, line);
  DeleteObject(line);
  HGDIOBJ old = font_ ? SelectObject(dc, font_) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kForeground);
  const int height = area.bottom - area.top;
  area.left += height / 2;
  for (HWND b : {rows_[row].close, rows_[row].buttons[0], rows_[row].buttons[1]}) {
    RECT button{};
    if (b && IsWindowVisible(b) && GetWindowRect(b, &button)) area.right -= button.right - button.left;
  }
  // The inset also covers the margins around the buttons: in a row 800 wide and 28 high with a
  // Close 64 wide, the text runs from 14 to 722, short of the button at 733.
  area.right -= height / 2;
  const std::wstring text = text_of(hwnd);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area,
            DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  if (old) SelectObject(dc, old);
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK NoticeColumn::proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* column = reinterpret_cast<NoticeColumn*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (column == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  const auto row = static_cast<std::size_t>(GetWindowLongPtrW(hwnd, GWLP_ID) - 1);
  switch (message) {
    case WM_PAINT:
      column->paint(row);
      return 0;
    case WM_TIMER:
      column->expire();
      return 0;
    // A click on the row itself, outside its buttons, counts as Close.
    case WM_LBUTTONUP:
      column->close(row);
      return 0;
    case WM_COMMAND:
      if (HIWORD(wparam) != BN_CLICKED) return 0;
      if (LOWORD(wparam) == kCloseId) column->close(row);
      // Ids from 10 up are the notice's own buttons: 11 is its second, and press checks the index
      // against the buttons it has.
      if (LOWORD(wparam) >= kFirstButtonId) column->press(row, LOWORD(wparam) - kFirstButtonId);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

}  // namespace shell::win32
