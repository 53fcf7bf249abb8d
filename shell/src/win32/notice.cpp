#include "win32/notice.hpp"

#include <algorithm>
#include <cmath>

#include "win32/text.hpp"
#include "win32/window.hpp"

namespace shell::win32 {
namespace {

constexpr UINT_PTR kLifetimeTimer = 1;
constexpr int kStripHeight = 28;  // at 96 dpi
constexpr COLORREF kBackground = RGB(0xFF, 0xF4, 0xCE);
constexpr COLORREF kForeground = RGB(0x1F, 0x1F, 0x1F);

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

}  // namespace

Notice::Notice(HWND parent, std::function<void()> on_change) : parent_(parent), on_change_(std::move(on_change)) {}

Notice::~Notice() {
  if (hwnd_ && IsWindow(hwnd_)) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  if (font_) DeleteObject(font_);
}

void Notice::show(std::string_view text) {
  text_ = widen(text);
  if (hwnd_ == nullptr) {
    register_class();
    hwnd_ = CreateWindowExW(0, kNoticeClassName, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent_, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    if (hwnd_ == nullptr) return;  // nothing to show it in: the page goes on as it is
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Notice::proc));
    font_ = message_font(hwnd_);
  }
  SetWindowTextW(hwnd_, text_.c_str());  // what accessibility tools (and the tests) read
  ShowWindow(hwnd_, SW_SHOWNA);  // placed by layout(), which on_change_ leads to
  InvalidateRect(hwnd_, nullptr, TRUE);
  SetTimer(hwnd_, kLifetimeTimer, static_cast<UINT>(kNoticeLifetime.count()), nullptr);
  if (on_change_) on_change_();
}

void Notice::hide() {
  if (hwnd_ == nullptr || !IsWindowVisible(hwnd_)) return;
  KillTimer(hwnd_, kLifetimeTimer);
  ShowWindow(hwnd_, SW_HIDE);
  if (on_change_) on_change_();
}

int Notice::height() const {
  return static_cast<int>(std::lround(kStripHeight * scale_of(dpi_for_window(parent_))));
}

RECT Notice::layout(RECT client) {
  if (hwnd_ != nullptr && IsWindowVisible(hwnd_)) {
    const int strip = std::min<int>(height(), client.bottom - client.top);
    SetWindowPos(hwnd_, HWND_TOP, client.left, client.top, client.right - client.left, strip, SWP_NOACTIVATE);
    client.top += strip;
  }
  return client;
}

void Notice::paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  RECT area{};
  GetClientRect(hwnd_, &area);
  HBRUSH background = CreateSolidBrush(kBackground);
  FillRect(dc, &area, background);
  DeleteObject(background);
  HGDIOBJ old = font_ ? SelectObject(dc, font_) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kForeground);
  area.left += height() / 2;
  area.right -= height() / 2;
  DrawTextW(dc, text_.c_str(), static_cast<int>(text_.size()), &area,
            DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  if (old) SelectObject(dc, old);
  EndPaint(hwnd_, &ps);
}

LRESULT CALLBACK Notice::proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* notice = reinterpret_cast<Notice*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (notice == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  switch (message) {
    case WM_PAINT:
      notice->paint();
      return 0;
    case WM_TIMER:
    case WM_LBUTTONUP:
      notice->hide();
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

}  // namespace shell::win32
