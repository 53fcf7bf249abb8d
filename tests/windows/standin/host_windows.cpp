/*
 * Looks at the host's windows through plain Win32 calls and turns them into JSON for the log, or
 * finds one particular button or dialog. Nothing is cached, so each call reflects the windows at
 * that moment. The enumeration callbacks cannot capture, so their results travel through the
 * LPARAM as a pointer to a local that outlives the enumeration.
 */
#include "host_windows.hpp"

#include <cstdlib>

namespace standin {

// For a window that is gone the rectangles keep their initial zeros and `alive` is false.
json window_json(HWND hwnd) {
  RECT outer{}, client{};
  GetWindowRect(hwnd, &outer);
  GetClientRect(hwnd, &client);
  wchar_t title[256] = {};
  GetWindowTextW(hwnd, title, 256);
  // GetDpiForWindow is looked up at run time because older Windows lacks it; 96, the unscaled DPI,
  // then stands.
  UINT dpi = 96;
  using DpiFn = UINT(WINAPI*)(HWND);
  if (auto f = reinterpret_cast<DpiFn>(
          reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")))) {
    dpi = f(hwnd);
  }
  return {{"alive", IsWindow(hwnd) != FALSE},   {"visible", IsWindowVisible(hwnd) != FALSE},
          {"title", utf8(title)},               {"outer", rect_json(outer)},
          {"client", rect_json(client)},        {"dpi", dpi},
          {"icon", SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0) != 0}};
}

json children_json(HWND parent) {
  json list = json::array();
  // The enumeration also visits nested descendants, not just direct children.
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM out) -> BOOL {
        wchar_t name[64] = {}, text[512] = {};
        GetClassNameW(child, name, 64);
        GetWindowTextW(child, text, 512);
        RECT r{};
        GetWindowRect(child, &r);
        // The two points are the rectangle's corners, mapped from the screen to the direct
        // parent's client area. With that area's origin at (100,200), a corner at (110,220)
        // becomes (10,20).
        MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
        // The height of the font it was given (WM_SETFONT), 0 for none.
        LOGFONTW font{};
        auto* given = reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0));
        // LOGFONT heights may be negative, so -16 is reported as 16.
        const long font_height = given && GetObjectW(given, sizeof font, &font) ? std::labs(font.lfHeight) : 0;
        reinterpret_cast<json*>(out)->push_back({{"class", utf8(name)},
                                                 {"text", utf8(text)},
                                                 {"visible", IsWindowVisible(child) != FALSE},
                                                 {"rect", rect_json(r)},
                                                 {"font_height", font_height}});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&list));
  return list;
}

HWND button_labelled(HWND parent, const std::wstring& text) {
  struct Search {
    std::wstring text;
    HWND found = nullptr;
  } search{text};
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM arg) -> BOOL {
        auto* s = reinterpret_cast<Search*>(arg);
        wchar_t name[64] = {}, label[512] = {};
        GetClassNameW(child, name, 64);
        GetWindowTextW(child, label, 512);
        // The label must match exactly, including case and any "&" mnemonic mark. Returning TRUE
        // continues the search.
        if (_wcsicmp(name, L"Button") != 0 || s->text != label) return TRUE;
        s->found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND question_over(HWND parent) {
  struct Search {
    HWND parent;
    HWND found = nullptr;
  } search{parent};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM arg) -> BOOL {
        auto* s = reinterpret_cast<Search*>(arg);
        wchar_t name[64] = {};
        GetClassNameW(hwnd, name, 64);
        // #32770 is the system's dialog class. Only the calling thread's windows are searched, so
        // call this on the thread that runs the dialog.
        if (wcscmp(name, L"#32770") != 0 || GetWindow(hwnd, GW_OWNER) != s->parent || !IsWindowVisible(hwnd)) {
          return TRUE;
        }
        s->found = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace standin
