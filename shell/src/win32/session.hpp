// One client per user session: the first launch holds a named mutex; a later
// one brings the first's window to the front and ends.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace shell::win32 {

// The mutex's name, in the session's namespace, from the application's
// identifier. The identifier names the engine's data folder, which was
// checked first (data_folder_name), so it holds no '\', the character
// kernel object names reserve.
std::wstring instance_mutex_name(std::string_view identifier);

// The window property that marks the running client's windows.
std::wstring instance_window_property(std::string_view identifier);

// Takes the mutex for this process. False when another process of this
// application holds it already; the handle lives as long as the process.
bool claim_instance(std::string_view identifier);

// Marks `hwnd` as a window a later launch may bring to the front.
void mark_instance_window(HWND hwnd, std::string_view identifier);

// The running client's window: restored if minimised, then brought to the
// front. False when no marked window turns up (the first launch is still
// making its window, or is ending).
bool activate_running_instance(std::string_view identifier);

}  // namespace shell::win32
