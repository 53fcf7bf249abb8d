/*
 * Draws a strip of child windows (origin, security text, button) above a web view and drives it
 * from the document the web view reports. A committed document reaches show_origin, which passes
 * its address to the rules; change_origin_bar turns their answer into a call to show, and show
 * makes the window the first time it is needed. A change of visibility runs on_change_, so that
 * the owner can call layout and give the web view the rest. The button's click comes back through
 * proc and on_back_.
 */
#include "win32/origin_bar.hpp"

#include <algorithm>
#include <cmath>

#include "text/utf16.hpp"
#include "win32/webview.hpp"
#include "win32/display.hpp"

namespace shell::win32 {
namespace {

// At 96 dpi.
constexpr int kBarHeight = 32;
constexpr int kPadding = 10;
constexpr int kGap = 8;
constexpr int kButtonMargin = 4;
// Each background serves both as the brush that fills the bar and as the colour behind the static
// texts, so the two uses must change together or the texts stand in boxes of another shade.
constexpr COLORREF kSecureBackground = RGB(0xF1, 0xF3, 0xF4);
constexpr COLORREF kInsecureBackground = RGB(0xFC, 0xE8, 0xE6);
constexpr COLORREF kForeground = RGB(0x1F, 0x1F, 0x1F);
constexpr COLORREF kDimForeground = RGB(0x5F, 0x63, 0x68);

// The class belongs to the process, not to one bar: a second bar finds it registered and leaves it
// alone.
void register_class() {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExW(GetModuleHandleW(nullptr), kOriginBarClassName, &existing)) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;  // replaced by the object's procedure once it exists
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kOriginBarClassName;
  RegisterClassExW(&wc);
}

// Made with no size; arrange places it once there is text to measure. With a null font the control
// keeps the system's default.
HWND child(HWND parent, const wchar_t* window_class, DWORD style, HFONT font) {
  HWND hwnd = CreateWindowExW(0, window_class, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  if (hwnd != nullptr && font != nullptr) SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return hwnd;
}

std::wstring text_of(HWND hwnd) {
  // One more than the length, for the terminator: "Back" needs 5 characters, of which 4 are
  // reported as copied and kept. The length may be an overestimate, so the copied count decides.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

// How wide a window's text is in its font.
SIZE text_extent(HWND hwnd, HFONT font) {
  const std::wstring text = text_of(hwnd);
  HDC dc = GetDC(hwnd);
  // A window's DC does not start with the font set by WM_SETFONT; without selecting it the widths
  // would be those of another font.
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  if (old) SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return size;
}

}  // namespace

OriginBarView::OriginBarView(HWND parent, std::string_view back_text, std::function<void()> on_back,
                             std::function<void()> on_change)
    : parent_(parent),
      dpi_(dpi_for_window(parent)),
      back_text_(widen(back_text)),
      on_back_(std::move(on_back)),
      on_change_(std::move(on_change)) {}

// The parent's destruction takes its child windows with it, so the handle may be dead by now.
// Clearing the user data first sends the messages of DestroyWindow to the default procedure
// instead of an object being destroyed. The font and brush go last, when no control uses them.
OriginBarView::~OriginBarView() {
  if (hwnd_ && IsWindow(hwnd_)) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  if (font_) DeleteObject(font_);
  if (background_) DeleteObject(background_);
}

bool OriginBarView::create() {
  register_class();
  hwnd_ = CreateWindowExW(0, kOriginBarClassName, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0,
                          parent_, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (hwnd_ == nullptr) return false;  // nothing to show it in: the page goes on as it is
  // The object is stored before the procedure that reads it is installed. The window starts
  // hidden, so the first show counts as a change and runs on_change_.
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&OriginBarView::proc));
  font_ = message_font_at(dpi_);
  origin_ = child(hwnd_, L"STATIC", SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX | SS_ENDELLIPSIS, font_);
  security_ = child(hwnd_, L"STATIC", SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX, font_);
  back_ = child(hwnd_, L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, font_);
  if (back_ != nullptr) SetWindowTextW(back_, back_text_.c_str());
  return true;
}

bool OriginBarView::shown() const { return hwnd_ != nullptr && IsWindowVisible(hwnd_); }

int OriginBarView::scaled(int logical) const {
  // Rounds halves up: at a scale of 1.25, a padding of 10 gives 12.5 and so 13. Sums are scaled in
  // one go, 2 * 10 giving 25 rather than 26.
  return static_cast<int>(std::lround(logical * scale_of(dpi_)));
}

void OriginBarView::dpi_changed(unsigned dpi) {
  dpi_ = dpi;
  if (hwnd_ == nullptr) return;  // made at the new scale when first shown
  HFONT font = message_font_at(dpi);
  if (font == nullptr) return;
  // The controls use the font handle without owning it, so they get the new one before the old is
  // deleted. If no new font can be made, the old one stays in use.
  for (HWND part : {origin_, security_, back_}) {
    if (part) SendMessageW(part, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  if (font_) DeleteObject(font_);
  font_ = font;
}

bool OriginBarView::show(const std::optional<OriginBar>& bar) {
  // Hiding never makes a window, and hiding a hidden bar does not run on_change_.
  if (!bar) {
    if (!shown()) return true;
    ShowWindow(hwnd_, SW_HIDE);
    if (on_change_) on_change_();
    return true;
  }
  if (hwnd_ == nullptr && !create()) return false;
  secure_ = bar->secure;
  if (background_) DeleteObject(background_);
  background_ = CreateSolidBrush(secure_ ? kSecureBackground : kInsecureBackground);
  const std::wstring origin = widen(bar->origin);
  const std::wstring security = widen(origin_bar_security_text(bar->secure));
  SetWindowTextW(origin_, origin.c_str());
  SetWindowTextW(security_, security.c_str());
  SetWindowTextW(hwnd_, (origin + L" \u2013 " + security).c_str());  // what accessibility tools read
  const bool was_shown = shown();
  ShowWindow(hwnd_, SW_SHOWNA);
  arrange();
  InvalidateRect(hwnd_, nullptr, TRUE);
  // Runs after ShowWindow because layout gives up no height for a hidden bar. A bar already shown
  // keeps its height, and the arrange above is enough for its new texts.
  if (!was_shown && on_change_) on_change_();
  return true;
}

RECT OriginBarView::layout(RECT client) {
  if (!shown()) return client;
  // At scale 1, a client area from 0 to 600 gives the bar 0 to 32 and returns 32 to 600; one only
  // 20 high goes to the bar whole.
  const int height = std::min<int>(scaled(kBarHeight), client.bottom - client.top);
  SetWindowPos(hwnd_, HWND_TOP, client.left, client.top, client.right - client.left, height, SWP_NOACTIVATE);
  arrange();
  client.top += height;
  return client;
}

// The origin and its security at the start, the button at the end; the
// origin gives way when the bar is narrow.
void OriginBarView::arrange() {
  RECT area{};
  GetClientRect(hwnd_, &area);
  const int height = area.bottom - area.top;
  const int button_width = text_extent(back_, font_).cx + scaled(2 * kPadding);
  const int button_left = std::max<int>(0, area.right - scaled(kButtonMargin) - button_width);
  MoveWindow(back_, button_left, scaled(kButtonMargin), button_width,
             std::max(0, height - scaled(2 * kButtonMargin)), TRUE);
  const int security_width = text_extent(security_, font_).cx;
  const int left = scaled(kPadding);
  // The origin gets what the others leave. At scale 1, in a bar 400 wide with a button text of 60
  // and a security text of 90, the button is 80 wide and starts at 316, so the origin has at most
  // 316 - 16 - 90 - 10 = 200. The security text then runs from 218 to 308, a gap of 8 before the
  // button. The inner max keeps the clamp's upper bound from going below 0.
  const int origin_width =
      std::clamp<int>(text_extent(origin_, font_).cx, 0,
                      std::max(0, button_left - scaled(2 * kGap) - security_width - left));
  MoveWindow(origin_, left, 0, origin_width, height, TRUE);
  MoveWindow(security_, left + origin_width + scaled(kGap), 0, security_width, height, TRUE);
}

void OriginBarView::paint() {
  PAINTSTRUCT ps;
  // BeginPaint also marks the area as painted; without it Windows would keep sending WM_PAINT.
  // WS_CLIPCHILDREN keeps the fill off the controls.
  HDC dc = BeginPaint(hwnd_, &ps);
  RECT area{};
  GetClientRect(hwnd_, &area);
  if (background_) FillRect(dc, &area, background_);
  EndPaint(hwnd_, &ps);
}

LRESULT CALLBACK OriginBarView::proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* bar = reinterpret_cast<OriginBarView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Null before create has stored the object and after the destructor has cleared it.
  if (bar == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // painted whole in WM_PAINT
    case WM_PAINT:
      bar->paint();
      return 0;
    case WM_CTLCOLORSTATIC: {
      auto dc = reinterpret_cast<HDC>(wparam);
      SetBkColor(dc, bar->secure_ ? kSecureBackground : kInsecureBackground);
      SetTextColor(dc, reinterpret_cast<HWND>(lparam) == bar->security_ ? kDimForeground : kForeground);
      // The control fills its background with this brush but does not take it over; the bar still
      // deletes it.
      return reinterpret_cast<LRESULT>(bar->background_);
    }
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED && reinterpret_cast<HWND>(lparam) == bar->back_ && bar->on_back_) {
        bar->on_back_();
      }
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

// The bar follows the document the window shows: its address is read when
// a document starts loading (ContentLoading: it has committed) and when a
// navigation ends (loads.cpp: a failed or cancelled one leaves the last
// document). Same-document navigations keep the origin, and so the bar.
Result<void> WebView::follow_origin() {
  // Without a bar there is nothing to follow, which counts as success.
  if (!origin_bar_) return {};
  HRESULT hr = listen(&ICoreWebView2::add_ContentLoading, &ICoreWebView2::remove_ContentLoading,
                      [this](ICoreWebView2ContentLoadingEventArgs*) { show_origin(); });
  return setup_step(hr, "the web view's origin could not be followed");
}

void WebView::show_origin() {
  if (!origin_bar_ || !webview_) return;
  CoString source;
  if (FAILED(webview_->get_Source(source.put()))) return;
  // The shell's pages stand at their own addresses here, and the runtime
  // says nothing of a document's certificate (a failed one is replaced by
  // the certificate page, at the shell's origin).
  const std::string document = narrow(source.view());
  change_origin_bar(rules_->document_shown(document, document, true));
}

void WebView::change_origin_bar(const view::OriginBarChange& change) {
  if (!origin_bar_) return;
  switch (change.kind) {
    case view::OriginBarChange::Kind::show:
      // The rules hear that the window could not be made, so that they do not count the bar as
      // shown. Hiding cannot fail, so its result is not looked at.
      if (!origin_bar_->show(change.bar)) rules_->origin_bar_not_shown();
      break;
    case view::OriginBarChange::Kind::hide:
      origin_bar_->show(std::nullopt);
      break;
    case view::OriginBarChange::Kind::none:
      break;
  }
}

void WebView::back_to_web_app() {
  if (!webview_ || !web_app_) return;
  const std::wstring address = widen(web_app_->href());
  // This only starts the load; the bar stays until the new document commits and show_origin runs.
  webview_->Navigate(address.c_str());
  focus();
}

}  // namespace shell::win32
