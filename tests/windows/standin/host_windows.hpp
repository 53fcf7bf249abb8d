// What the tests see of the host's windows, as its user would: a window's
// title, place, scale and icon, the windows inside it, its buttons, and the
// question a dialog of the client's asks over it.
#pragma once

#include <windows.h>

#include <string>

#include "text.hpp"

namespace standin {

// A window: alive, visible, title, outer and client rectangles, DPI, big icon.
json window_json(HWND hwnd);
// The windows inside `parent` (the shell's own, such as its notice strip):
// class, text, whether shown, and where, in the parent's client area.
json children_json(HWND parent);
// The button labelled `text` among the windows inside `parent`, or null.
HWND button_labelled(HWND parent, const std::wstring& text);
// The question window the client shows over `parent` (a dialog it owns), or null.
HWND question_over(HWND parent);

}  // namespace standin
