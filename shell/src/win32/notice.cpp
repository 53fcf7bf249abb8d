#include "win32/notice.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "win32/text.hpp"
#include "win32/window.hpp"

namespace shell::win32 {
namespace {

constexpr UINT_PTR kExpiryTimer = 1;
// At 96 dpi.
constexpr int kRowHeight = 28;
constexpr int kCloseWidth = 64;
constexpr int kButtonMargin = 3;
constexpr COLORREF kBackground = RGB(0xFF, 0xF4, 0xCE);
constexpr COLORREF kDivider = RGB(0xE8, 0xD9, 0xA6);
constexpr COLORREF kForeground = RGB(0x1F, 0x1F, 0x1F);
constexpr wchar_t kCloseText[] = L"Close";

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

std::chrono::milliseconds steady_now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

std::wstring text_of(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

NoticeColumn::NoticeColumn(HWND parent, std::function<void()> on_change)
    : parent_(parent), dpi_(dpi_for_window(parent)), on_change_(std::move(on_change)) {}

NoticeColumn::~NoticeColumn() {
  for (Row& row : rows_) {
    if (row.hwnd == nullptr || !IsWindow(row.hwnd)) continue;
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
    rows_[i].close = CreateWindowExW(0, L"BUTTON", kCloseText, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 0, 0,
                                     hwnd, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (rows_[i].close && font_) SendMessageW(rows_[i].close, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  }
  return true;
}

void NoticeColumn::show(NoticeKind kind, std::string_view text) {
  if (rows_[0].hwnd == nullptr && !create_rows()) return;
  model_.show(kind, std::string(text), steady_now());
  sync();
}

void NoticeColumn::sync() {
  const std::vector<Notices::Shown> shown = model_.shown();
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    Row& row = rows_[i];
    row.id = i < shown.size() ? shown[i].id : 0;
    if (row.hwnd == nullptr) continue;
    if (row.id == 0) {
      ShowWindow(row.hwnd, SW_HIDE);
      continue;
    }
    SetWindowTextW(row.hwnd, widen(shown[i].text).c_str());  // what accessibility tools (and the tests) read
    ShowWindow(row.hwnd, SW_SHOWNA);
    InvalidateRect(row.hwnd, nullptr, TRUE);
  }
  if (HWND timer = rows_[0].hwnd) {
    KillTimer(timer, kExpiryTimer);
    if (const auto next = model_.next_expiry()) {
      const auto wait = std::max<std::chrono::milliseconds::rep>(1, (*next - steady_now()).count());
      SetTimer(timer, kExpiryTimer, static_cast<UINT>(wait), nullptr);
    }
  }
  if (on_change_) on_change_();  // the column's height, and each row's place
}

void NoticeColumn::close(std::size_t row) {
  if (row >= rows_.size() || rows_[row].id == 0) return;
  model_.close(rows_[row].id);
  sync();
}

void NoticeColumn::expire() {
  model_.expire(steady_now());
  sync();
}

int NoticeColumn::row_height() const { return static_cast<int>(std::lround(kRowHeight * scale_of(dpi_))); }

void NoticeColumn::dpi_changed(unsigned dpi) {
  dpi_ = dpi;
  if (rows_[0].hwnd == nullptr) return;  // made at the new scale with the first notice
  HFONT font = message_font_at(dpi);
  if (font == nullptr) return;
  for (const Row& row : rows_) {
    if (row.close) SendMessageW(row.close, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (row.hwnd) InvalidateRect(row.hwnd, nullptr, TRUE);  // its text is drawn in the font
  }
  if (font_) DeleteObject(font_);
  font_ = font;
}

RECT NoticeColumn::layout(RECT client) {
  const double scale = scale_of(dpi_);
  const int close_width = static_cast<int>(std::lround(kCloseWidth * scale));
  const int margin = static_cast<int>(std::lround(kButtonMargin * scale));
  for (const Row& row : rows_) {
    if (row.hwnd == nullptr || row.id == 0) continue;
    const int height = std::min<int>(row_height(), client.bottom - client.top);
    const int width = client.right - client.left;
    SetWindowPos(row.hwnd, HWND_TOP, client.left, client.top, width, height, SWP_NOACTIVATE);
    MoveWindow(row.close, std::max(0, width - margin - close_width), margin, close_width,
               std::max(0, height - 2 * margin), TRUE);
    client.top += height;
  }
  return client;
}

void NoticeColumn::paint(std::size_t row) {
  HWND hwnd = rows_[row].hwnd;
  PAINTSTRUCT ps;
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
  RECT button{};
  if (GetWindowRect(rows_[row].close, &button)) area.right -= (button.right - button.left) + height / 2;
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
    case WM_LBUTTONUP:
      column->close(row);
      return 0;
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED) column->close(row);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

}  // namespace shell::win32
